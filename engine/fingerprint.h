// A file's fingerprint: its length and a 64-bit hash of its bytes, the same
// however the bytes are handed over. A run takes it of the snapshot it
// writes, so that after a crash the next run can tell whether the drive's
// snapshot is the one a half-kept history entry belongs to. It guards against
// chance, not against anyone who may write the data folder.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace quarro {

struct FileFingerprint {
  std::uint64_t size = 0;
  std::uint64_t hash = 0;
  friend bool operator==(const FileFingerprint&, const FileFingerprint&) = default;
};

// Eight lanes of eight bytes each take a multiply and a rotation per word,
// independent of one another, so a snapshot of a million records (180 MB)
// costs some 15 milliseconds.
class Fingerprinter {
 public:
  void Add(std::string_view bytes) {
    size_ += bytes.size();
    if (pending_ > 0) {
      const std::size_t take = std::min(bytes.size(), kBlock - pending_);
      std::memcpy(block_.data() + pending_, bytes.data(), take);
      pending_ += take;
      bytes.remove_prefix(take);
      if (pending_ < kBlock) return;
      Mix(block_.data());
      pending_ = 0;
    }
    while (bytes.size() >= kBlock) {
      Mix(bytes.data());
      bytes.remove_prefix(kBlock);
    }
    std::memcpy(block_.data(), bytes.data(), bytes.size());
    pending_ = bytes.size();
  }

  FileFingerprint Result() const {
    std::uint64_t h = 0;
    for (std::size_t lane = 0; lane < kLanes; ++lane) {
      h = Rotate(h ^ (lanes_[lane] * kPrime3), 27) * kPrime1;
    }
    h ^= size_ * kPrime1;
    for (std::size_t i = 0; i < pending_; ++i) {
      h ^= static_cast<std::uint64_t>(static_cast<unsigned char>(block_[i])) * kPrime2;
      h = Rotate(h, 11) * kPrime1;
    }
    h ^= h >> 33;
    h *= kPrime2;
    h ^= h >> 29;
    h *= kPrime3;
    h ^= h >> 32;
    return FileFingerprint{size_, h};
  }

 private:
  static constexpr std::size_t kLanes = 8;
  static constexpr std::size_t kBlock = kLanes * 8;
  static constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ULL;
  static constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4FULL;
  static constexpr std::uint64_t kPrime3 = 0x165667B19E3779F9ULL;

  static constexpr std::uint64_t Rotate(std::uint64_t x, int bits) { return (x << bits) | (x >> (64 - bits)); }

  void Mix(const char* block) {
    for (std::size_t lane = 0; lane < kLanes; ++lane) {
      std::uint64_t word = 0;
      std::memcpy(&word, block + lane * 8, 8);
      lanes_[lane] = Rotate(lanes_[lane] + word * kPrime2, 31) * kPrime1;
    }
  }

  std::array<std::uint64_t, kLanes> lanes_{kPrime1 + kPrime2, kPrime2, 0, 0 - kPrime1, kPrime3, 1, 2, 3};
  std::array<char, kBlock> block_{};
  std::size_t pending_ = 0;
  std::uint64_t size_ = 0;
};

}  // namespace quarro

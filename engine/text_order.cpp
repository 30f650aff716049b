#include "engine/text_order.h"

#include <array>
#include <cstring>
#include <utility>

namespace quarro {
namespace {

// Rank of every byte: the backslash first, then every other byte in byte order
// with upper-case ASCII letters folded onto lower case.
constexpr std::array<unsigned char, 256> MakeRanks() {
  std::array<unsigned char, 256> r{};
  for (int c = 0; c < 256; ++c) {
    r[static_cast<size_t>(c)] = static_cast<unsigned char>((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c);
  }
  // Rank 0 is otherwise only the NUL byte's, which never stands in a name.
  r[static_cast<size_t>('\\')] = 0;
  return r;
}

constexpr std::array<unsigned char, 256> kRank = MakeRanks();

}  // namespace

int CompareText(std::string_view a, std::string_view b) noexcept {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  const auto* pa = reinterpret_cast<const unsigned char*>(a.data());
  const auto* pb = reinterpret_cast<const unsigned char*>(b.data());
  for (size_t i = 0; i < n; ++i) {
    if (pa[i] == pb[i]) continue;
    const int ra = kRank[pa[i]];
    const int rb = kRank[pb[i]];
    if (ra != rb) return ra - rb;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

void SubstituteUnrecordable(std::string& name) {
  for (char& c : name) {
    if (IsUnrecordable(c) || c == '\\') c = kSubstituteChar;
  }
}

}  // namespace quarro

namespace quarro {

bool TextEqualJoined(std::string_view a1, std::string_view a2, std::string_view b1, std::string_view b2) noexcept {
  if (a1.size() + a2.size() != b1.size() + b2.size()) return false;
  // Walk both joined texts piecewise: compare the overlapping runs in turn.
  while (!a1.empty() || !a2.empty()) {
    if (a1.empty()) std::swap(a1, a2);
    if (b1.empty()) std::swap(b1, b2);
    const size_t n = a1.size() < b1.size() ? a1.size() : b1.size();
    if (CompareText(a1.substr(0, n), b1.substr(0, n)) != 0) return false;
    a1.remove_prefix(n);
    b1.remove_prefix(n);
  }
  return true;
}

}  // namespace quarro

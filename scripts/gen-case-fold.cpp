// Writes engine/case_fold_table.inc: Unicode simple case folding as the
// engine's text order uses it, taken from ICU's common library (the default
// folding, u_foldCase with U_FOLD_CASE_DEFAULT), so the engine itself needs
// no ICU. Run it again when the Unicode version should move on:
//
//   g++ -std=c++20 -O2 scripts/gen-case-fold.cpp $(pkg-config --cflags --libs icu-uc) -o gen-case-fold
//   ./gen-case-fold > engine/case_fold_table.inc
//
// The table is two-level: the code point's high bits pick a block of 256
// differences (folded minus original), and equal blocks are stored once.
// tests/engine/case_fold_test.cpp holds it against ICU for every code point.
#include <unicode/uchar.h>
#include <unicode/uversion.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <vector>

namespace {

constexpr std::uint32_t kLastCodePoint = 0x10FFFF;
constexpr std::uint32_t kBlockBits = 8;
constexpr std::uint32_t kBlockSize = 1u << kBlockBits;
constexpr std::uint32_t kBlockCount = (kLastCodePoint + 1) >> kBlockBits;

}  // namespace

int main() {
  std::vector<std::vector<std::int32_t>> blocks;
  std::map<std::vector<std::int32_t>, std::size_t> known;
  std::vector<std::size_t> index;
  for (std::uint32_t b = 0; b < kBlockCount; ++b) {
    std::vector<std::int32_t> block(kBlockSize);
    for (std::uint32_t k = 0; k < kBlockSize; ++k) {
      const auto cp = static_cast<UChar32>((b << kBlockBits) | k);
      block[k] = static_cast<std::int32_t>(u_foldCase(cp, U_FOLD_CASE_DEFAULT) - cp);
    }
    auto [it, added] = known.emplace(block, blocks.size());
    if (added) blocks.push_back(block);
    index.push_back(it->second);
  }
  if (blocks.size() > 256) {
    std::fprintf(stderr, "gen-case-fold: %zu blocks do not fit a byte index\n", blocks.size());
    return 1;
  }
  UVersionInfo unicode;
  u_getUnicodeVersion(unicode);
  char version[U_MAX_VERSION_STRING_LENGTH];
  u_versionToString(unicode, version);

  std::printf("// Unicode %s simple case folding, written by scripts/gen-case-fold.cpp: do not edit.\n", version);
  std::printf("// kFoldBlock[cp >> %u] picks the block; the block holds folded minus cp.\n\n", kBlockBits);
  std::printf("constexpr std::uint32_t kFoldBlockBits = %u;\n\n", kBlockBits);
  std::printf("constexpr std::array<std::uint8_t, %u> kFoldBlock = {\n", kBlockCount);
  for (std::size_t i = 0; i < index.size(); ++i) std::printf("%zu,%s", index[i], (i + 1) % 32 == 0 ? "\n" : "");
  std::printf("};\n\n");
  std::printf("constexpr std::array<std::array<std::int32_t, %u>, %zu> kFoldDelta = {{\n", kBlockSize, blocks.size());
  for (const auto& block : blocks) {
    std::printf("{{\n");
    for (std::uint32_t k = 0; k < kBlockSize; ++k) std::printf("%d,%s", block[k], (k + 1) % 16 == 0 ? "\n" : "");
    std::printf("}},\n");
  }
  std::printf("}};\n");
  return 0;
}

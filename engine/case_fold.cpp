/*
 * Folds a code point's case by adding a signed delta from a two-level table.
 */
#include "engine/case_fold.h"

#include <array>
#include <cstdint>

namespace quarro {
namespace {

#include "engine/case_fold_table.inc"

}  // namespace

std::uint32_t FoldCase(std::uint32_t cp) noexcept {
  const std::uint8_t block = kFoldBlock[cp >> kFoldBlockBits];
  const std::uint32_t offset = cp & ((1u << kFoldBlockBits) - 1);
  // Signed arithmetic, because a delta may be negative.
  return static_cast<std::uint32_t>(static_cast<std::int32_t>(cp) + kFoldDelta[block][offset]);
}

}  // namespace quarro

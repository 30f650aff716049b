// Unicode simple case folding of one code point, from a table built into the
// program (engine/case_fold_table.inc), so the text order orders names the
// same on every system whatever Unicode library it has or lacks.
#pragma once

#include <cstdint>

namespace quarro {

// The code point `cp` (at most U+10FFFF) folds to; `cp` itself when it has no
// simple folding.
std::uint32_t FoldCase(std::uint32_t cp) noexcept;

}  // namespace quarro

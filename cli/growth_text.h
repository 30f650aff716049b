// The growth tree as `growth` prints it, shared by the local sums and the
// sums of a PostgreSQL server.
#pragma once

#include <optional>
#include <string>

#include "changes/growth.h"
#include "cli/cli.h"

namespace quarro::cli {

// A whole number from `least` on; nullopt for any other text.
std::optional<int> ReadCount(const std::string& text, int least);

// True when the tree holds no change at all.
bool NothingChanged(const GrowthTree& tree);

// The heading and the folders to `depth` levels, the `top` largest of each
// folder, with a bar each, on stdout.
void PrintGrowthTree(const Context& ctx, const GrowthTree& tree, int depth, int top);

// growth --from URI: the sums of a PostgreSQL server.
ExitStatus RunServerGrowth(Context& ctx, const GrowthOptions& options);

}  // namespace quarro::cli

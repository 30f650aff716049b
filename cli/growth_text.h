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
// The usage error of an option whose value is no such number.
int CountUsageError(const std::string& option, int least, const std::string& given);

// True when the tree holds no change at all.
bool NothingChanged(const GrowthTree& tree);

// The heading and the folders to `depth` levels, the `top` largest of each
// folder, with a bar each, on stdout.
void PrintGrowthTree(const Context& ctx, const GrowthTree& tree, int depth, int top);

// growth --from URI: the sums of a PostgreSQL server.
int RunServerGrowth(Context& ctx, const std::vector<std::string>& args);

}  // namespace quarro::cli

#include <cstdio>

#include "cli/cli.h"

namespace quarro::cli {

int RunDrives(Context& ctx, const std::vector<std::string>& args) {
  if (!args.empty()) return UsageError("drives takes no arguments");
  for (const Drive& d : ctx.drives) std::printf("%s\t%s\n", d.text.c_str(), d.root.c_str());
  return kExitOk;
}

}  // namespace quarro::cli

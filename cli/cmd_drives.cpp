#include <cstdio>
#include <string>

#include "cli/cli.h"
#include "cli/terminal_text.h"

namespace quarro::cli {

int RunDrives(Context& ctx, const std::vector<std::string>& args) {
  if (!args.empty()) return UsageError("drives takes no arguments");
  for (const Drive& d : ctx.drives) {
    const std::string line = ForStream(stdout, d.text) + '\t' + ForStream(stdout, d.root) + '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
  }
  return kExitOk;
}

}  // namespace quarro::cli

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

int RunWhere(Context& ctx, const std::vector<std::string>& args) {
  if (!args.empty()) return UsageError("where takes no arguments");
  const std::string text = "data: " + ForStream(stdout, ctx.folders.dataPath) + " (" + SourceText(ctx.folders.source) +
                           ")\nfiles: " + ForStream(stdout, ctx.folders.assetPath) + '\n';
  std::fwrite(text.data(), 1, text.size(), stdout);
  return kExitOk;
}

}  // namespace quarro::cli

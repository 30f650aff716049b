/*
 * Prints two plain listings to stdout: the drives, one per line with a tab between text and root,
 * and the data and asset folders with the source they were taken from.
 */
#include <cstdio>
#include <string>

#include "cli/cli.h"
#include "cli/terminal_text.h"

namespace quarro::cli {

ExitStatus RunDrives(Context& ctx) {
  for (const Drive& d : ctx.drives) {
    const std::string line = ForStream(stdout, d.text) + '\t' + ForStream(stdout, d.root) + '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
  }
  return ExitStatus::Ok;
}

ExitStatus RunWhere(Context& ctx) {
  const std::string text = "data: " + ForStream(stdout, ctx.folders.dataPath) + " (" + SourceText(ctx.folders.source) +
                           ")\nfiles: " + ForStream(stdout, ctx.folders.assetPath) + '\n';
  std::fwrite(text.data(), 1, text.size(), stdout);
  return ExitStatus::Ok;
}

}  // namespace quarro::cli

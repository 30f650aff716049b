// exclude: a drive's list of what its walks leave out.
#include <cstdio>
#include <memory>
#include <string>

#include "cli/cli.h"
#include "cli/terminal_text.h"
#include "platform/api/error.h"
#include "platform/system_file_system.h"
#include "runs/exclusion_list.h"

namespace quarro::cli {

ExitStatus RunExclude(Context& ctx, const ExcludeOptions& options) {
  const Drive* drive = DriveArgument(ctx, options.drive);
  if (drive == nullptr) return ExitStatus::Usage;
  const bool list = options.action == "list";
  if (list && options.pattern) return UsageError(ctx, "exclude list takes no pattern");
  if (!list && !options.pattern) return UsageError(ctx, "exclude " + options.action + " needs a PATTERN");

  const std::unique_ptr<FileSystem> fs = MakeSystemFileSystem();
  try {
    if (list) {
      const ExclusionList exclusions = ReadExclusionList(*fs, ctx.homePath, drive->letter);
      for (const std::string& problem : exclusions.problems) PutLine(stderr, "quarro-cli: " + problem);
      for (const std::string& pattern : exclusions.patterns) PutLine(stdout, pattern);
      return ExitStatus::Ok;
    }
    const std::string refused = options.action == "add"
                                    ? AddExclusion(*fs, ctx.homePath, drive->letter, *options.pattern)
                                    : RemoveExclusion(*fs, ctx.homePath, drive->letter, *options.pattern);
    if (!refused.empty()) {
      // A pattern that is there already, or not there to remove, is no
      // mistake of the command line's: the usage would say nothing new.
      PutLine(stderr, "quarro-cli: " + refused);
      return ExitStatus::Usage;
    }
    return ExitStatus::Ok;
  } catch (const SystemError& e) {
    PutLine(stderr, e.Message());
    return ExitStatus::Failed;
  }
}

}  // namespace quarro::cli

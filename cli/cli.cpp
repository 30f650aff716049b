/*
 * Turns the drive word of a command line into a drive and its snapshot path, printing on stderr
 * why when it cannot. FindDriveSnapshot builds on DriveArgument and turns its null into an exit
 * status the command can return.
 */
#include <cstdio>
#include <optional>
#include <string>

#include "cli/cli.h"
#include "cli/terminal_text.h"
#include "platform/system_file_system.h"
#include "runs/scan_run.h"

namespace quarro::cli {

ExitStatus UsageError(const Context& ctx, const std::string& problem) {
  PutLine(stderr, "quarro-cli: " + problem);
  std::fwrite(ctx.usage.data(), 1, ctx.usage.size(), stderr);
  return ExitStatus::Usage;
}

std::string SinceProblem(const std::string& text) {
  return "--since takes a span such as 7d, 12h or 2w, a date such as 2026-12-01 or an ISO time, not " + text;
}

const Drive* DriveArgument(const Context& ctx, const std::string& arg) {
  const std::optional<char> letter = ParseDriveLetter(arg);
  if (!letter) {
    UsageError(ctx, "not a drive letter: " + arg);
    return nullptr;
  }
  const Drive* drive = FindDrive(ctx.drives, *letter);
  // The letter itself was well formed, so the usage lines are not printed here.
  if (drive == nullptr) std::fprintf(stderr, "quarro-cli: there is no drive %c:\n", *letter);
  return drive;
}

DriveSnapshot FindDriveSnapshot(const Context& ctx, const std::string& arg) {
  DriveSnapshot found;
  const Drive* drive = DriveArgument(ctx, arg);
  if (drive == nullptr) {
    found.status = ExitStatus::Usage;
    return found;
  }
  const SnapshotLookup lookup = LookUpSnapshot(*drive, ctx.homePath, *MakeSystemFileSystem());
  // A lookup error is printed but does not decide the outcome; only a missing file ends the
  // command with NoData.
  if (!lookup.error.empty()) PutLine(stderr, lookup.error);
  if (!lookup.fileExists) {
    PutLine(stderr, NoDataFileText(drive->text));
    found.status = ExitStatus::NoData;
    return found;
  }
  // Set only on success, so a null drive tells the caller to return the status.
  found.drive = drive;
  found.path = lookup.names.snapshotPath;
  return found;
}

}  // namespace quarro::cli

// What "Where Did the Space Go?" reads, without any toolkit: the changes
// files of a period of a drive's history, the growth by folder they add up
// to with each run's net change, and the change lines of one folder as the
// preview shows them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "changes/growth.h"
#include "engine/change_note.h"
#include "platform/api/file_system.h"
#include "platform/api/regional_settings.h"

namespace quarro {

enum class SpacePeriod : std::uint8_t { LastRun, Last7Days, Last30Days, AllHistory };

inline constexpr std::array<SpacePeriod, 4> kSpacePeriods = {SpacePeriod::LastRun, SpacePeriod::Last7Days,
                                                             SpacePeriod::Last30Days, SpacePeriod::AllHistory};
std::string_view PeriodName(SpacePeriod period);  // "Last Run", "Last 7 Days", ...

// Whether the drive has anything to show: a run in its history, or the
// changes of its last run.
bool HasSpaceHistory(FileSystem& fs, const std::string& homePath, char driveLetter);

// The changes files of a period, oldest first. The last run is the later of
// the last run's changes (View Info Only runs leave only these) and the
// newest run in the history; the other periods are the history's runs that
// started at `now` less the period or later, since a run that did not commit
// was compared with a snapshot the next run compares with again.
std::vector<std::string> PeriodFiles(FileSystem& fs, const std::string& homePath, char driveLetter, SpacePeriod period,
                                     std::int64_t now);

// One run's net change, for the chart.
struct RunNet {
  std::int64_t started = 0;   // seconds since 1970 UTC
  std::int64_t netBytes = 0;  // or its change on the disk
};

struct SpaceFigures {
  GrowthTree tree;
  std::vector<RunNet> runs;  // oldest first
  LeftOutRuns leftOut;       // runs whose old snapshot was damaged, files that could not be read
};

// Adds up the runs that can be trusted; the others are counted or named in
// `leftOut`. Measuring the disk, the folders' and the runs' figures are
// their space on the disk, and runs without such figures are left out.
SpaceFigures AddUpRuns(FileSystem& fs, const std::vector<std::string>& files,
                       GrowthMeasure measure = GrowthMeasure::Sizes);

// A line of the Space window's list; a change line has the kind of its
// change, which the window colours it by.
struct ChangeLine {
  std::string text;
  std::optional<ChangeKind> kind;
};

// The change lines of `folder` and of every folder below it, from each of
// the files, worded as the preview words them, and a moved file under each
// of its folders shown ("NAME Moved to c:\b\ (1.5K)", "NAME Moved from
// c:\a\ (1.5K)"): each run's lines begin with a line saying when it ran, each
// folder's with "In " and the folder, after a blank line. Runs whose old snapshot was
// damaged are left out, as they are of the sums. Throws SystemError.
std::vector<ChangeLine> FolderChangeLines(FileSystem& fs, const std::vector<std::string>& files,
                                          std::string_view folder, const RegionalSettings& regional);

// A byte figure in K with its sign: "+1,234.50K", "-12.00K", "0.00K".
std::string SignedK(std::int64_t bytes, const NumberSigns& signs);

}  // namespace quarro

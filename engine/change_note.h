// One change the merge finds, as it finds it: what happened to which file,
// with the sizes and date-time texts before and after. The views are valid
// only during the call that passes the note on.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quarro {

enum class ChangeKind : std::uint8_t {
  Added,
  Deleted,
  Grew,     // the size went up (the time may have changed too)
  Shrunk,   // the size went down (the time may have changed too)
  Retimed,  // the size stayed, the modified time did not
  // Left one folder for another: a deleted and an added file of one run with
  // the same name, size and time. The merge notes them as Deleted and Added;
  // the changes file writes the pair as one line of this kind.
  Moved,
};

struct ChangeNote {
  ChangeKind kind = ChangeKind::Added;
  std::string_view folder;    // the recorded folder text, with its closing backslash: "c:\usr\lib\"
  std::string_view name;      // the name as recorded
  std::int64_t oldSize = 0;   // 0 for an added file
  std::int64_t newSize = 0;   // 0 for a deleted file
  std::string_view oldStamp;  // the recorded 20-character texts; empty where there is none
  std::string_view newStamp;
  std::optional<std::int64_t> newTime;  // the walk's own modified time of a file that is there now
  std::string_view oldFolder = {};      // a moved file's folder before; empty for every other kind
};

// Receives every change of an update run, in the order the merge finds them:
// also the ones its display options leave out of the preview and the report.
class ChangeSink {
 public:
  virtual ~ChangeSink() = default;
  virtual void Changed(const ChangeNote& note) = 0;
};

}  // namespace quarro

// The run state of the main window, held as the short text the Exit/Stop
// button carries, and what a click on that button does in each state.
#pragma once

#include <string>
#include <string_view>

#include "engine/engine.h"
#include "engine/open_files.h"

namespace quarro {

inline constexpr std::string_view kTagStart = "";        // idle, nothing run yet
inline constexpr std::string_view kTagIdle = "idle";     // idle after a scan run
inline constexpr std::string_view kTagTreeIdle = " ";    // idle after the tree window has gone
inline constexpr std::string_view kTagGoing = "going";   // a scan run is under way
inline constexpr std::string_view kTagTree = "tree";     // a tree is being built or shown
inline constexpr std::string_view kTagCancel = "cancel"; // a cancel was asked for; the work unwinds

// The status line after a cancel.
inline constexpr std::string_view kCancelledStatus = "Operation Canceled at User Request";

class RunState {
 public:
  const std::string& Tag() const { return tag_; }
  void SetTag(std::string_view tag) { tag_ = tag; }
  bool Is(std::string_view tag) const { return tag_ == tag; }
  // The cancel marker every long task tests at its pauses.
  bool IsCancel() const;

 private:
  std::string tag_{kTagStart};
};

enum class QuitAction {
  EndProgram,  // nothing runs: the program ends
  CancelScan,  // a scan run is to be cancelled: CancelInProgress, then MarkScanCancelled
  CancelTree,  // the tree build was cancelled (the tag reads "cancel" already)
};

// The first steps of a click on the Exit/Stop button: every open file is
// closed, whatever uses it; in the tree state the tag becomes "cancel".
QuitAction QuitClicked(RunState& state, OpenFiles& files);

// The last steps of cancelling a scan run: the tag becomes "cancel", and the
// walk is kept from writing a record or reading an old one before it sees it.
void MarkScanCancelled(RunState& state, RunValues& values);

}  // namespace quarro

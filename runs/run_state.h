// Whether work is under way (a scan run, a tree, or work unwinding after a
// cancel), and what a stop or end request does in each state. Every transition
// is written here; the short text tag the button once carried is derived
// from the state for whatever still shows it.
#pragma once

#include <string_view>

#include "engine/cancel_token.h"

namespace quarro {

enum class RunState {
  Start,     // idle, nothing run yet
  Idle,      // idle after a scan run
  TreeIdle,  // idle after the tree window has gone
  Going,     // a scan run is under way
  Tree,      // a tree is being built or shown
  Cancel,    // a cancel was asked for; the work unwinds
};

// "", "idle", " ", "going", "tree", "cancel".
std::string_view TagOf(RunState state);

// The status line after a cancel.
inline constexpr std::string_view kCancelledStatus = "Operation Canceled at User Request";

enum class QuitAction {
  EndProgram,  // nothing runs: the program ends
  CancelScan,  // the scan run was cancelled: it unwinds from its next pause
  CancelTree,  // the tree build was cancelled: it unwinds from its next pause
};

class WorkState {
 public:
  RunState State() const { return state_; }
  // A scan run or a tree is under way, or unwinding after a cancel.
  bool Busy() const { return state_ == RunState::Going || state_ == RunState::Tree || state_ == RunState::Cancel; }

  void StartScan();
  void EndScan();
  void StartTree();
  void EndTree();

  // Stop or end (the Exit/Stop button, Ctrl-C): a running scan or tree build
  // is cancelled (its token set); in any other state the program ends.
  QuitAction StopOrEnd();
  // The program ends while work may still run: that work unwinds as after a
  // cancel.
  void Ending() { cancel_.Cancel(); }

  // The token the work under way tests at its pauses.
  const CancelToken& Token() const { return cancel_; }

 private:
  RunState state_ = RunState::Start;
  CancelToken cancel_;
};

}  // namespace quarro

/*
 * Moves the work state and its cancel token together. Each start and end resets the token, so a
 * cancel meant for one piece of work does not stop the next. After a cancel the state stays Cancel
 * until a start or end method is called.
 */
#include "runs/run_state.h"

namespace quarro {

std::string_view TagOf(RunState state) {
  switch (state) {
    case RunState::Start: return "";
    case RunState::Idle: return "idle";
    case RunState::TreeIdle: return " ";
    case RunState::Going: return "going";
    case RunState::Tree: return "tree";
    case RunState::Cancel: return "cancel";
  }
  // Reached only by a value outside the enumerators.
  return "";
}

void WorkState::StartScan() {
  state_ = RunState::Going;
  cancel_.Reset();
}

void WorkState::EndScan() {
  state_ = RunState::Idle;
  cancel_.Reset();
}

void WorkState::StartTree() {
  state_ = RunState::Tree;
  cancel_.Reset();
}

void WorkState::EndTree() {
  state_ = RunState::TreeIdle;
  cancel_.Reset();
}

QuitAction WorkState::StopOrEnd() {
  switch (state_) {
    case RunState::Going:
      state_ = RunState::Cancel;
      cancel_.Cancel();
      return QuitAction::CancelScan;
    case RunState::Tree:
      state_ = RunState::Cancel;
      cancel_.Cancel();
      return QuitAction::CancelTree;
    case RunState::Start:
    case RunState::Idle:
    case RunState::TreeIdle:
    // A second stop during the unwinding ends the program.
    case RunState::Cancel: break;
  }
  return QuitAction::EndProgram;
}

}  // namespace quarro

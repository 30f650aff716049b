#include "runs/run_state.h"

#include "engine/text_order.h"

namespace quarro {

bool RunState::IsCancel() const { return TextEqual(tag_, kTagCancel); }

QuitAction QuitClicked(RunState& state, OpenFiles& files) {
  files.CloseAllQuietly();
  if (state.Is(kTagTree)) {
    state.SetTag(kTagCancel);
    return QuitAction::CancelTree;
  }
  if (!state.Is(kTagGoing)) return QuitAction::EndProgram;
  return QuitAction::CancelScan;
}

void MarkScanCancelled(RunState& state, RunValues& values) {
  state.SetTag(kTagCancel);
  values.WriteCode = false;
  values.actcode = ReaderState::Hold;
}

}  // namespace quarro

// The event pump of the window program: Qt's pending events run, the Exit
// click among them.
#pragma once

#include "platform/api/event_pump.h"

namespace quarro {

class QtEventPump final : public EventPump {
 public:
  void LetEventsRun() override;
};

}  // namespace quarro

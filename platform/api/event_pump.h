// Lets pending window events run from inside a long task, at the points
// where the task allows it.
#pragma once

namespace quarro {

class EventPump {
 public:
  virtual ~EventPump() = default;
  virtual void LetEventsRun() = 0;
};

}  // namespace quarro

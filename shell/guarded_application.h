// The window program's application object. A failure that escapes an event
// handler is shown in a message box, and the program goes on with its next
// event, instead of ending with everything the user had open. The handlers of
// the window's controls are guarded one by one (Guarded below): the toolkit's
// signal code is not made for exceptions passing through it.
#pragma once

#include <QApplication>
#include <functional>
#include <string>

namespace quarro {

class GuardedApplication final : public QApplication {
 public:
  using FailureReport = std::function<void(const std::string& message)>;

  GuardedApplication(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;

  // Where an escaped failure is shown: by default a warning box titled
  // "Quarro" over the active window.
  void SetFailureReport(FailureReport report) { report_ = std::move(report); }
  void Report(const std::string& message) noexcept;

 private:
  FailureReport report_;
};

// The message of a failure that reached the event loop: "code : description"
// for the program's own failures, the exception's text for others.
std::string FailureText(const std::exception& e);

inline constexpr const char* kUnknownFailureText = "An unknown failure stopped the last command.";

// Shows the failure being handled; call it inside a catch block only.
void ShowCaughtFailure() noexcept;

// A handler of the object's, for connecting to a control's signal: whatever
// it lets escape is shown, and the program goes on.
template <typename Object, typename... Args>
auto Guarded(Object* object, void (Object::*handler)(Args...)) {
  return [object, handler](Args... args) {
    try {
      (object->*handler)(args...);
    } catch (...) {
      ShowCaughtFailure();
    }
  };
}

}  // namespace quarro

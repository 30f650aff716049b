/*
 * Keeps an exception thrown while an event is delivered from leaving the event loop. notify()
 * catches it and hands over to ShowCaughtFailure(), which rethrows it to learn its type, turns it
 * into text and passes that to the application's report function. When the application object is
 * of another type, the text goes straight into a message box.
 */
#include "shell/guarded_application.h"

#include <QMessageBox>
#include <exception>

#include "platform/api/dialogs.h"
#include "platform/api/error.h"

namespace quarro {

std::string FailureText(const std::exception& e) {
  if (const auto* system = dynamic_cast<const SystemError*>(&e)) return system->Message();
  return e.what();
}

GuardedApplication::GuardedApplication(int& argc, char** argv)
    : QApplication(argc, argv), report_([](const std::string& message) {
        QMessageBox::warning(QApplication::activeWindow(), QString::fromLatin1(kMessageTitle),
                             QString::fromLocal8Bit(message.data(), static_cast<qsizetype>(message.size())));
      }) {}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    ShowCaughtFailure();
  }
  return false;
}

void ShowCaughtFailure() noexcept {
  std::string message;
  try {
    // A bare throw raises the exception being handled again; with none being handled it would end
    // the program through std::terminate.
    throw;
  } catch (const std::exception& e) {
    message = FailureText(e);
  } catch (...) {
    message = kUnknownFailureText;
  }
  if (auto* app = dynamic_cast<GuardedApplication*>(QCoreApplication::instance())) {
    app->Report(message);
    return;
  }
  try {
    QMessageBox::warning(QApplication::activeWindow(), QString::fromLatin1(kMessageTitle),
                         QString::fromLocal8Bit(message.data(), static_cast<qsizetype>(message.size())));
  } catch (...) {
  }
}

void GuardedApplication::Report(const std::string& message) noexcept {
  // Showing the failure must not fail in turn: the box runs events of its
  // own, which come back through notify() and are guarded there.
  try {
    // An empty function, which SetFailureReport accepts, is skipped and nothing is shown.
    if (report_) report_(message);
  } catch (...) {
  }
}

}  // namespace quarro

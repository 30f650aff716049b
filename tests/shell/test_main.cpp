// The window tests run without a display: Qt's offscreen platform, under the
// program's own application object. A failure that escapes an event handler
// fails the test it happens in instead of waiting on a message box.
#include <gtest/gtest.h>
#include <QStandardPaths>

#include "shell/guarded_application.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Whatever a test leaves in the toolkit's settings stays out of the user's.
  QStandardPaths::setTestModeEnabled(true);
  quarro::GuardedApplication app(argc, argv);
  app.SetFailureReport([](const std::string& message) { ADD_FAILURE() << "escaped an event handler: " << message; });
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

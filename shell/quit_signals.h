// SIGTERM and SIGHUP (a desktop logout, a service stop, `kill`) end the
// window program as the Exit click does: work under way is cancelled at its
// next pause, then the window closes. The signal handler only writes a byte
// to a pipe; the event loop reads it and acts, so nothing unsafe runs inside
// the handler.
#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;
class QWidget;

namespace quarro {

class QuitSignals final : public QObject {
 public:
  // One object at a time; `onQuit` runs in the event loop once per signal.
  explicit QuitSignals(std::function<void()> onQuit, QObject* parent = nullptr);
  ~QuitSignals() override;
  QuitSignals(const QuitSignals&) = delete;
  QuitSignals& operator=(const QuitSignals&) = delete;

 private:
  void Drain();

  std::function<void()> onQuit_;
  QSocketNotifier* notifier_ = nullptr;
};

// Closes `window` as its Exit would, once every window over it (the tree
// window, a question, a file dialog) is closed as its own Close would: a
// window shown modally runs a loop of its own, which must end first.
void CloseFromTheTop(QWidget& window);

}  // namespace quarro

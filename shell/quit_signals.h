// SIGTERM and SIGHUP (a desktop logout, a service stop, `kill`) end the
// window program as the Exit click does: work under way is cancelled at its
// next pause, then the window closes. The signal handler only writes a byte
// to a pipe; the event loop reads it and acts, so nothing unsafe runs inside
// the handler.
#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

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

}  // namespace quarro

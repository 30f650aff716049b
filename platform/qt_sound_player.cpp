#include "platform/qt_sound_player.h"

#include <QAudioDevice>
#include <QFileInfo>
#include <QHash>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QThread>
#include <QUrl>

namespace quarro {

// Owns one sound effect per cue file; every call arrives on the player's thread.
class CuePlayerWorker : public QObject {
 public:
  void Play(const QString& path) {
    // Without an audio output there is nothing to play on; asking anyway
    // only fills the terminal with the back end's complaints.
    if (QMediaDevices::defaultAudioOutput().isNull()) return;
    QSoundEffect*& effect = effects_[path];
    if (effect == nullptr) {
      effect = new QSoundEffect(this);
      effect->setSource(QUrl::fromLocalFile(path));
    }
    // A cue still sounding is cut off by the next play of the same cue.
    effect->stop();
    effect->play();
  }

 private:
  QHash<QString, QSoundEffect*> effects_;
};

QtSoundPlayer::QtSoundPlayer() : thread_(std::make_unique<QThread>()), worker_(new CuePlayerWorker) {
  thread_->setObjectName("QuarroCues");
  worker_->moveToThread(thread_.get());
  QObject::connect(thread_.get(), &QThread::finished, worker_, &QObject::deleteLater);
  thread_->start();
}

QtSoundPlayer::~QtSoundPlayer() {
  thread_->quit();
  thread_->wait();
}

void QtSoundPlayer::Play(const std::string& wavPath) {
  const QString path = QString::fromLocal8Bit(wavPath);
  if (!QFileInfo(path).isFile()) return;
  QMetaObject::invokeMethod(
      worker_, [w = worker_, path] { w->Play(path); }, Qt::QueuedConnection);
}

}  // namespace quarro

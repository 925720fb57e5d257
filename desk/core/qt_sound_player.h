#pragma once
// Sounds with Qt Multimedia: each play starts at once and is not waited for;
// a missing file or no audio device stays silent. Callable from any thread:
// playback itself happens on the thread that created the player.
#include <QHash>
#include <QObject>

#include "desk/core/desk_services.h"

class QSoundEffect;

namespace desk {

class QtSoundPlayer final : public QObject, public SoundPlayer {
  Q_OBJECT
 public:
  explicit QtSoundPlayer(QObject* parent = nullptr);
  void play(const QString& path) override;

 private:
  void playHere(const QString& path);
  QHash<QString, QSoundEffect*> effects_;
};

}  // namespace desk

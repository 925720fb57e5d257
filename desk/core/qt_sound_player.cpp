#include "desk/core/qt_sound_player.h"

#include <QFileInfo>
#include <QSoundEffect>
#include <QUrl>

namespace desk {

QtSoundPlayer::QtSoundPlayer(QObject* parent) : QObject(parent) {}

void QtSoundPlayer::play(const QString& path) {
  QMetaObject::invokeMethod(this, [this, path] { playHere(path); }, Qt::QueuedConnection);
}

void QtSoundPlayer::playHere(const QString& path) {
  if (!QFileInfo::exists(path)) return;
  QSoundEffect*& effect = effects_[path];
  if (!effect) {
    effect = new QSoundEffect(this);
    effect->setSource(QUrl::fromLocalFile(path));
  }
  // Two orders in a row ring twice: restart rather than overlap.
  effect->stop();
  effect->play();
}

}  // namespace desk

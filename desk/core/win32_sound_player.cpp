#include "desk/core/win32_sound_player.h"

#include <windows.h>
#include <mmsystem.h>

#include <QDir>
#include <QFileInfo>

namespace desk {

void Win32SoundPlayer::play(const QString& path) {
  if (!QFileInfo::exists(path)) return;
  // SND_NODEFAULT: a file the system cannot play rings nothing rather than
  // the system's default sound.
  const std::wstring file = QDir::toNativeSeparators(path).toStdWString();
  PlaySoundW(file.c_str(), nullptr, SND_FILENAME | SND_ASYNC | SND_NODEFAULT);
}

}  // namespace desk

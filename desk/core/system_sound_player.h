#pragma once
// The desk's own sound player on each system.
#ifdef _WIN32
#include "desk/core/win32_sound_player.h"
namespace desk {
using SystemSoundPlayer = Win32SoundPlayer;
}
#else
#include "desk/core/qt_sound_player.h"
namespace desk {
using SystemSoundPlayer = QtSoundPlayer;
}
#endif

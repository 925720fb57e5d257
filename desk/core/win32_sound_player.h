#pragma once
// Sounds through Win32's PlaySound (Qt Multimedia is not part of the
// Windows build): each play starts at once and is not waited for, a new
// one cuts the one still playing; a missing file or no audio device stays
// silent. Callable from any thread.
#include "desk/core/desk_services.h"

namespace desk {

class Win32SoundPlayer final : public SoundPlayer {
 public:
  void play(const QString& path) override;
};

}  // namespace desk

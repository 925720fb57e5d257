#pragma once
#include <QIcon>

namespace hub {

// The program's icon: the window's and the notification area's.
QIcon hubIcon();

}  // namespace hub

#include "desk/core/relogin.h"

#include "desk/core/gbk.h"
#include "protocol/messages.h"

namespace desk {

Relogin::Relogin(std::function<bool()> openConnection, HubChannel& channel, LoginState& login,
                 MessageBoxes& boxes, QWidget* boxParent)
    : open_(std::move(openConnection)), channel_(channel), login_(login), boxes_(boxes), boxParent_(boxParent) {}

bool Relogin::attempt() {
  if (!open_()) {
    boxes_.showOfflineNotice(boxParent_);
    return false;
  }
  channel_.sendToHub(proto::msg::buildLogin(toGbk(login_.user()), toGbk(login_.password())));
  return true;
}

void Relogin::timerTick() { attempt(); }

void Relogin::buttonClicked(QTimer& timer) {
  if (attempt()) timer.stop();
}

}  // namespace desk

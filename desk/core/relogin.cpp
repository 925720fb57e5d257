#include "desk/core/relogin.h"

#include "desk/core/gbk.h"
#include "protocol/messages.h"

namespace desk {

Relogin::Relogin(std::function<bool()> openConnection, HubChannel& channel, DeskSession& session,
                 MessageBoxes& boxes, QWidget* boxParent)
    : open_(std::move(openConnection)), channel_(channel), session_(session), boxes_(boxes), boxParent_(boxParent) {}

bool Relogin::attempt() {
  if (!open_()) {
    boxes_.showOfflineNotice(boxParent_);
    return false;
  }
  channel_.sendToHub(proto::msg::buildLogin(toGbk(session_.user()), toGbk(session_.password())));
  return true;
}

void Relogin::timerTick() { attempt(); }

void Relogin::buttonClicked(QTimer& timer) {
  if (attempt()) timer.stop();
}

}  // namespace desk

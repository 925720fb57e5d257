#include "desk/core/desk_session.h"

#include "desk/core/gbk.h"
#include "protocol/messages.h"

namespace desk {

DeskSession::DeskSession(Parts parts)
    : channel_(parts.channel), relogin_(std::move(parts.openConnection), parts.channel, login_, parts.boxes) {
  reconnect_.setObjectName(QStringLiteral("时钟1"));
  heartbeat_.setObjectName(QStringLiteral("时钟2"));
  QObject::connect(&reconnect_, &QTimer::timeout, &reconnect_, [this] { reconnectTick(); });
  QObject::connect(&heartbeat_, &QTimer::timeout, &heartbeat_, [this] { heartbeatTick(); });
  heartbeat_.start(kHeartbeatMs);
}

void DeskSession::heartbeatTick() { channel_.sendToHub(proto::msg::buildHeartbeat(toGbk(login_.user()))); }

}  // namespace desk

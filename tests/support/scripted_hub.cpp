#include "tests/support/scripted_hub.h"

#include <QTest>

#include "protocol/messages.h"

namespace desk::test {

ScriptedHub::ScriptedHub(std::string keyText, int port) : cipher_(keyText) {
  listener_.listen(port, [this](const proto::LinkEvent& e) { onEvent(e); }, "127.0.0.1");
}

ScriptedHub::~ScriptedHub() { listener_.stop(); }

void ScriptedHub::onEvent(const proto::LinkEvent& event) {
  std::string reply;
  long long connection = 0;
  {
    std::lock_guard lock(mutex_);
    if (event.kind == proto::DeskListener::kConnected) {
      connection_ = event.connection;
      ++connects_;
      return;
    }
    if (event.kind != proto::DeskListener::kMessage) return;
    std::string plain = cipher_.decrypt(event.data);
    if (proto::msg::recognizeDeskCommand(plain) == proto::msg::DeskCommand::Login) {
      reply = loginReply_;
      connection = event.connection;
    }
    received_.push_back(std::move(plain));
    consumed_.push_back(false);
  }
  if (!reply.empty()) listener_.send(connection, reply);
}

std::vector<std::string> ScriptedHub::received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

std::size_t ScriptedHub::firstUnconsumed(const std::string& prefix) const {
  for (std::size_t i = 0; i < received_.size(); ++i)
    if (!consumed_[i] && received_[i].rfind(prefix, 0) == 0) return i;
  return received_.size();
}

bool ScriptedHub::hasReceived(const std::string& prefix) const {
  std::lock_guard lock(mutex_);
  return firstUnconsumed(prefix) < received_.size();
}

std::string ScriptedHub::waitFor(const std::string& prefix, int timeoutMs) {
  std::string found;
  (void)QTest::qWaitFor(
      [&] {
        std::lock_guard lock(mutex_);
        const std::size_t i = firstUnconsumed(prefix);
        if (i == received_.size()) return false;
        consumed_[i] = true;
        found = received_[i];
        return true;
      },
      timeoutMs);
  return found;
}

int ScriptedHub::connects() const {
  std::lock_guard lock(mutex_);
  return connects_;
}

bool ScriptedHub::waitForConnects(int count, int timeoutMs) {
  return QTest::qWaitFor([&] { return connects() >= count; }, timeoutMs);
}

bool ScriptedHub::send(const std::string& gbkText) {
  long long connection;
  {
    std::lock_guard lock(mutex_);
    connection = connection_;
  }
  return listener_.send(connection, gbkText);
}

void ScriptedHub::dropConnection() {
  long long connection;
  {
    std::lock_guard lock(mutex_);
    connection = connection_;
  }
  listener_.disconnect(connection);
}

}  // namespace desk::test

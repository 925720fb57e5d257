#pragma once
// The desk listener's event handler: decrypts desk messages, recognises
// their command and runs it from one table: login, chat, roster, heartbeat
// and plsdel here, lists handed to the read workers, order changes to the
// change lane; handles a desk leaving. Called one event at a time; it holds
// the hub lock itself wherever the roster is used (and the main link's
// lock inside it for a login's check), and deciphers messages outside it.
#include <chrono>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hub/core/login_check.h"
#include "hub/core/login_throttle.h"
#include "hub/core/order_service.h"

namespace proto {
class DeskListener;
class PayloadCipher;
struct LinkEvent;
}  // namespace proto

namespace hub {

class ChangeLane;
class HubLog;
class OnlineDesks;
class ReadWorkers;

class SessionDispatcher {
 public:
  SessionDispatcher(std::mutex& hubLock, OnlineDesks& desks, proto::DeskListener& transport, OrderService& orders,
                    std::mutex& linkLock, ReadWorkers& reads, ChangeLane& changes, LoginCheck& login,
                    const proto::PayloadCipher& cipher, HubLog& log);

  void handle(const proto::LinkEvent& event);
  // Sends the answers and runs the checks that the login throttle held and
  // that are now due; the hub calls it from a timer, often.
  void releaseHeldLogins();
  // Logins whose check or answer the throttle holds.
  std::size_t heldLogins() const;

  // The longest chat text relayed (its bytes, "chat|" removed): a longer
  // one would be queued to every desk, 64 MiB each.
  static constexpr std::size_t kMaxChatText = 64 * 1024;

  // A chat text as it is relayed: "|" would break the relay's three pieces.
  static std::string relayableChatText(std::string_view text);

 private:
  void onGone(long long connection);
  void onMessage(const proto::LinkEvent& event);
  // A recognised request as its handler gets it.
  struct Request {
    proto::msg::DeskCommand command;
    long long connection;
    const std::string& reply;
    const std::string& text;
    const std::string& peer;
    std::vector<std::string> pieces;  // of a checked request with a digest
  };
  struct Command;
  static const Command kCommands[];

  // The command of a deciphered text, under the hub lock.
  void runCommand(const proto::LinkEvent& event, const std::string& reply, const std::string& text);
  // The handlers of kCommands.
  void startLogin(const Request& r);
  void listOrders(const Request& r);
  void listGoods(const Request& r);
  void findOrders(const Request& r);
  static constexpr std::size_t kMaxSearchBytes = 100;
  void removeFetched(const Request& r);
  void changeOrder(const Request& r);
  void chat(const Request& r);
  void sendRoster(const Request& r);
  void answerHeartbeat(const Request& r);

  struct LoginAttempt {
    long long connection;
    std::string reply, user, password, address;
    std::chrono::milliseconds arrived;  // by the hub clock's steady time
  };
  void login(long long connection, const std::string& replyAddress, const std::string& text,
             const std::string& address);
  // The check of a well-formed login and its answer; `waited`: the
  // throttle held it for its turn.
  void decide(const LoginAttempt& attempt, bool waited);
  void refuse(const LoginAttempt& attempt, LoginVerdict verdict);
  void relayChat(long long connection, const std::string& text);
  // A request that failed its check: answered and logged, nothing else.
  void refuseIncomplete(const std::string& reply);

  std::mutex& hubLock_;
  OnlineDesks& desks_;
  proto::DeskListener& transport_;
  OrderService& orders_;
  std::mutex& linkLock_;
  ReadWorkers& reads_;
  ChangeLane& changes_;
  LoginCheck& login_;
  const proto::PayloadCipher& cipher_;
  HubLog& log_;
  LoginThrottle throttle_;
};

}  // namespace hub

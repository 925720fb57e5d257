#pragma once
// The desk listener's event handler: decrypts desk messages, recognises
// their command and runs it from one table: login, chat, roster, heartbeat
// and plsdel here, lists handed to the read workers, order changes to the
// change lane, a login's check to the login lane; handles a desk leaving.
// Called one event at a time; it holds the hub lock itself wherever the hub
// state is used, and deciphers messages outside it. No database statement
// runs under the hub lock: a login's verdict comes back from its lane.
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hub/core/annotated_mutex.h"
#include "hub/core/hub_state.h"
#include "hub/core/login_check.h"
#include "protocol/messages.h"

namespace proto {
class DeskListener;
class PayloadCipher;
struct LinkEvent;
}  // namespace proto

namespace hub {

class ChangeLane;
class LoginLane;
class ExchangeDirectory;
class HubLog;
class HubMetrics;
class ReadWorkers;

class SessionDispatcher {
 public:
  // `exchange`: where a desk's "plsdel" deletes what it fetched.
  SessionDispatcher(HubState& state, LoginLane& logins, ReadWorkers& reads, ChangeLane& changes,
                    ExchangeDirectory& exchange, const proto::PayloadCipher& cipher, HubLog& log);

  void handle(const proto::LinkEvent& event) EXCLUDES(state_.lock);
  // Sends the answers and runs the checks that the login throttle held and
  // that are now due; the hub calls it from a timer, often.
  void releaseHeldLogins() EXCLUDES(state_.lock);
  // Logins whose check or answer the throttle holds.
  std::size_t heldLogins() const EXCLUDES(state_.lock);
  // Where requests, refused logins and desks are counted; before the first event.
  void setMetrics(HubMetrics* metrics) { metrics_ = metrics; }

  // The longest chat text relayed (its bytes, "chat|" removed): a longer
  // one would be queued to every desk, 64 MiB each.
  static constexpr std::size_t kMaxChatText = 64 * 1024;

  // A chat text as it is relayed: "|" would break the relay's three pieces.
  static std::string relayableChatText(std::string_view text);

 private:
  void onGone(long long connection) REQUIRES(state_.lock);
  void onMessage(const proto::LinkEvent& event) EXCLUDES(state_.lock);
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
  void runCommand(const proto::LinkEvent& event, const std::string& reply, const std::string& text)
      EXCLUDES(state_.lock);
  // The handlers of kCommands.
  void startLogin(const Request& r) REQUIRES(state_.lock);
  void listOrders(const Request& r) REQUIRES(state_.lock);
  void listGoods(const Request& r) REQUIRES(state_.lock);
  void listHistory(const Request& r) REQUIRES(state_.lock);
  void findOrders(const Request& r) REQUIRES(state_.lock);
  static constexpr std::size_t kMaxSearchBytes = 100;
  void removeFetched(const Request& r) REQUIRES(state_.lock);
  void changeOrder(const Request& r) REQUIRES(state_.lock);
  void chat(const Request& r) REQUIRES(state_.lock);
  void sendRoster(const Request& r) REQUIRES(state_.lock);
  void answerHeartbeat(const Request& r) REQUIRES(state_.lock);

  struct LoginAttempt {
    long long connection;
    std::string reply, user, password, address;
    std::chrono::milliseconds arrived;  // by the hub clock's steady time
    std::chrono::steady_clock::time_point came;  // for the metrics
  };
  void login(long long connection, const std::string& replyAddress, const std::string& text,
             const std::string& address) REQUIRES(state_.lock);
  // A well-formed login's check, handed to the login lane; its verdict
  // answered by finish(), under the hub lock again.
  void decide(const LoginAttempt& attempt) REQUIRES(state_.lock);
  void finish(const LoginAttempt& attempt, LoginVerdict verdict) REQUIRES(state_.lock);
  void refuse(const LoginAttempt& attempt, LoginVerdict verdict) REQUIRES(state_.lock);
  // A check whose turn is `wait` away: told at once when to try again.
  void tooSoon(const LoginAttempt& attempt, std::chrono::milliseconds wait) REQUIRES(state_.lock);
  void relayChat(long long connection, const std::string& text) REQUIRES(state_.lock);
  // A request that failed its check: answered and logged, nothing else.
  void refuseIncomplete(const std::string& reply) REQUIRES(state_.lock);

  HubState& state_;
  LoginLane& logins_;
  ReadWorkers& reads_;
  ChangeLane& changes_;
  ExchangeDirectory& exchange_;
  const proto::PayloadCipher& cipher_;
  HubLog& log_;
  HubMetrics* metrics_ = nullptr;
};

}  // namespace hub

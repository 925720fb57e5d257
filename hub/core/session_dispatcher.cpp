#include "hub/core/session_dispatcher.h"

#include "hub/core/hub_metrics.h"

#include <algorithm>
#include <optional>

#include "hub/core/change_lane.h"
#include "hub/core/exchange_directory.h"
#include "hub/core/hub_log.h"
#include "hub/core/hub_texts.h"
#include "hub/core/login_lane.h"
#include "hub/core/read_workers.h"
#include "protocol/desk_listener.h"
#include "protocol/digest.h"
#include "protocol/gbk_text.h"
#include "protocol/link_event.h"
#include "protocol/messages.h"
#include "protocol/payload_cipher.h"

namespace hub {

using proto::msg::DeskCommand;

namespace {

// A refused name as it may stand in a log line: it is whatever the
// connection sent, so no line breaks, and no more than a shop's name holds.
std::string loggableName(std::string_view name) {
  constexpr std::size_t kShown = 60;
  std::string out;
  for (std::size_t i = 0; i < name.size() && out.size() < kShown; ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c >= 0x80 && i + 1 < name.size()) {
      out += name[i];
      out += name[++i];
    } else {
      out += c < 0x20 || c == 0x7f ? '?' : name[i];
    }
  }
  if (out.size() < name.size()) out += "...";
  return out;
}

}  // namespace

SessionDispatcher::SessionDispatcher(HubState& state, LoginLane& logins, ReadWorkers& reads, ChangeLane& changes,
                                     ExchangeDirectory& exchange, const proto::PayloadCipher& cipher, HubLog& log)
    : state_(state), logins_(logins), reads_(reads), changes_(changes), exchange_(exchange), cipher_(cipher), log_(log) {}

void SessionDispatcher::handle(const proto::LinkEvent& event) {
  if (event.kind == proto::DeskListener::kGone) {
    MutexLock lock(state_.lock);
    onGone(event.connection);
  } else if (event.kind == proto::DeskListener::kMessage) {
    onMessage(event);
  }
}

void SessionDispatcher::releaseHeldLogins() {
  MutexLock lock(state_.lock);
  state_.throttle.runDue();
}

std::size_t SessionDispatcher::heldLogins() const {
  MutexLock lock(state_.lock);
  return state_.throttle.holding();
}

void SessionDispatcher::onGone(long long connection) {
  state_.throttle.forget(connection);
  state_.loginsChecking.erase(connection);
  // A connection that never logged in changes nothing: thousands of them
  // coming and going must not send the roster to every desk each time.
  std::string name;
  if (metrics_) metrics_->deskLeft(connection);
  if (!state_.desks.leave(connection, &name)) return;
  log_.line("  " + name + std::string(text::kLeftSuffix));
  state_.desks.refreshList();
  state_.desks.rosterWanted();
}

void SessionDispatcher::onMessage(const proto::LinkEvent& event) {
  std::string reply, data;
  // Until its login is accepted the transport holds a connection to
  // login-sized messages, so nothing large is deciphered for a stranger.
  if (!proto::DeskListener::receive(event, reply, data)) {
    state_.transport.settleStranger(event.connection);
    return;
  }
  const std::string text = proto::textFromBytes(cipher_.decrypt(data));
  runCommand(event, reply, text);
}

// Every command a desk may send and what runs it. Only a login comes from
// a connection that has not logged in; it checks its own pieces, as a
// damaged one closes the connection. The others with a digest are checked
// before they run.
struct SessionDispatcher::Command {
  DeskCommand command;
  bool beforeLogin;
  void (SessionDispatcher::*run)(const Request&);
};

const SessionDispatcher::Command SessionDispatcher::kCommands[] = {
    {DeskCommand::Login, true, &SessionDispatcher::startLogin},
    {DeskCommand::CheckOrders, false, &SessionDispatcher::listOrders},
    {DeskCommand::PlsDel, false, &SessionDispatcher::removeFetched},
    {DeskCommand::OrderInfo, false, &SessionDispatcher::listGoods},
    {DeskCommand::Chat, false, &SessionDispatcher::chat},
    {DeskCommand::RecordOnline, false, &SessionDispatcher::sendRoster},
    {DeskCommand::Confirm, false, &SessionDispatcher::changeOrder},
    {DeskCommand::Ship, false, &SessionDispatcher::changeOrder},
    {DeskCommand::Receipt, false, &SessionDispatcher::changeOrder},
    {DeskCommand::Heartbeat, false, &SessionDispatcher::answerHeartbeat},
    {DeskCommand::FindOrders, false, &SessionDispatcher::findOrders},
    {DeskCommand::OrderHistory, false, &SessionDispatcher::listHistory},
    {DeskCommand::OrderNote, false, &SessionDispatcher::changeOrder},
};

void SessionDispatcher::runCommand(const proto::LinkEvent& event, const std::string& reply, const std::string& text) {
  const DeskCommand command = proto::msg::recognizeDeskCommand(text);
  const Command* entry = nullptr;
  for (const auto& c : kCommands)
    if (c.command == command) entry = &c;
  Request request{command, event.connection, reply, text, event.peer, {}};
  MutexLock lock(state_.lock);
  const bool loggedIn = state_.desks.isLoggedIn(request.connection);
  // A stranger's message that starts no login is dropped: it may be
  // closed to make room again.
  if (!entry || (!entry->beforeLogin && !loggedIn)) {
    if (!loggedIn) state_.transport.settleStranger(request.connection);
    return;
  }
  if (!entry->beforeLogin) {
    if (const std::size_t pieces = proto::msg::requestPieces(command)) {
      auto checked = proto::msg::checkRequest(text, pieces);
      if (!checked) {
        refuseIncomplete(reply);
        return;
      }
      request.pieces = std::move(*checked);
    }
  }
  const auto began = HubMetrics::Clock::now();
  (this->*entry->run)(request);
  // Lists, changes and logins are counted when answered, by their lanes.
  if (const auto kind = HubMetrics::kindOf(command);
      metrics_ && kind && (*kind == HubMetrics::kChat || *kind == HubMetrics::kHeartbeat))
    metrics_->requestDone(*kind, HubMetrics::Clock::now() - began);
}

void SessionDispatcher::listOrders(const Request& r) {
  reads_.submit({r.command, r.pieces, &proto::msg::buildOrdersList}, r.reply, state_.desks.userNameOf(r.connection));
}

void SessionDispatcher::listGoods(const Request& r) {
  reads_.submit({r.command, r.pieces, &proto::msg::buildOrderInfoReply}, r.reply, state_.desks.userNameOf(r.connection));
}

void SessionDispatcher::listHistory(const Request& r) {
  reads_.submit({r.command, r.pieces, &proto::msg::buildOrderHistoryReply}, r.reply,
                state_.desks.userNameOf(r.connection));
}

// Its text may hold "|", so it has no fixed count of pieces to check.
void SessionDispatcher::findOrders(const Request& r) {
  const std::optional<std::string> text = proto::msg::parseFindOrders(r.text);
  // Nobody types more into the box; longer ones only cost the hub memory.
  if (!text || text->size() > kMaxSearchBytes) {
    refuseIncomplete(r.reply);
    return;
  }
  // Shaped as the other list requests (token, what chooses the rows, digest),
  // so that identical searches at once share one query too.
  reads_.submit({r.command, {std::string(proto::msg::kFindOrders), *text, {}}, &proto::msg::buildOrdersList}, r.reply,
                state_.desks.userNameOf(r.connection));
}

void SessionDispatcher::refuseIncomplete(const std::string& reply) {
  log_.line(text::kIncompleteLog);
  state_.transport.send(reply, proto::msg::buildMsg(text::kIncomplete));
}

void SessionDispatcher::removeFetched(const Request& r) {
  exchange_.removeFetched(state_.desks.userNameOf(r.connection), proto::msg::payloadOf(r.text, proto::msg::kPlsDel));
}

void SessionDispatcher::changeOrder(const Request& r) {
  changes_.submit(r.command, r.text, r.pieces, r.reply, state_.desks.userNameOf(r.connection));
}

void SessionDispatcher::sendRoster(const Request&) {
  state_.desks.rosterWanted();
}

void SessionDispatcher::answerHeartbeat(const Request& r) {
  state_.transport.send(r.reply, proto::msg::buildYouHere());
}

void SessionDispatcher::startLogin(const Request& r) {
  login(r.connection, r.reply, r.text, r.peer);
}

void SessionDispatcher::chat(const Request& r) {
  relayChat(r.connection, r.text);
}

void SessionDispatcher::login(long long connection, const std::string& reply, const std::string& text,
                              const std::string& address) {
  const auto pieces = proto::splitText(text);
  const bool shaped = pieces.size() == proto::msg::kLoginPieces;
  if (!shaped || proto::md5Hex(proto::joinPieces(pieces, 0, 3)) != pieces[3]) {
    state_.transport.send(reply, proto::msg::buildMsg(text::kIncomplete));
    state_.transport.disconnect(connection);
    state_.throttle.forget(connection);
    // A logged-in desk closed here would otherwise stay listed as online
    // with a dead connection until someone kicks it.
    if (state_.desks.leave(connection, nullptr)) state_.desks.refreshList();
    log_.line(shaped ? text::kLoginDigestClosed : text::kLoginPiecesClosed);
    return;
  }
  // A desk waits for the answer before it tries again: a second login
  // meanwhile is a guess that would not wait its turn.
  if (state_.throttle.isHolding(connection) || state_.loginsChecking.contains(connection)) return;
  LoginAttempt attempt{connection, reply, pieces[1], pieces[2], address, log_.clock().steady(),
                       std::chrono::steady_clock::now()};
  const auto turn = state_.throttle.holdCheck(connection, attempt.user, address,
                                              [this, attempt]() REQUIRES(state_.lock) { decide(attempt); });
  if (turn.kind == LoginThrottle::Turn::TooFar) tooSoon(attempt, turn.wait);
  if (turn.kind == LoginThrottle::Turn::Now) decide(attempt);
}

void SessionDispatcher::decide(const LoginAttempt& a) {
  state_.loginsChecking.insert(a.connection);
  state_.throttle.checkStarted(a.user, a.address);
  const bool asked = logins_.check(a.user, a.password, [this, a](LoginVerdict verdict) {
    MutexLock lock(state_.lock);
    state_.throttle.checkEnded(a.user, a.address);
    // Gone meanwhile: nobody to answer (a refusal still counts).
    if (state_.loginsChecking.erase(a.connection) == 0) {
      if (verdict == LoginVerdict::WrongPassword || verdict == LoginVerdict::NoSuchUser)
        state_.throttle.refused(a.user, a.address);
      return;
    }
    finish(a, verdict);
  });
  if (asked) return;
  state_.throttle.checkEnded(a.user, a.address);
  state_.loginsChecking.erase(a.connection);
  finish(a, LoginVerdict::DatabaseDown);
}

void SessionDispatcher::finish(const LoginAttempt& a, LoginVerdict verdict) {
  if (metrics_) metrics_->requestDone(HubMetrics::kLogin, std::chrono::steady_clock::now() - a.came);
  if (verdict != LoginVerdict::Accepted) {
    refuse(a, verdict);
    return;
  }
  // The connection may have closed while it was checked; entering it would
  // put out a live desk of the same name.
  if (!state_.transport.trust(a.connection)) return;
  state_.throttle.accepted(a.user, a.address);
  state_.desks.enter(a.connection, a.user);
  if (metrics_) metrics_->deskEntered(a.connection, a.address, log_.stamp());
  state_.transport.send(a.connection, proto::msg::buildLoginOk());
  state_.desks.refreshList();
  log_.line("  " + a.user + std::string(text::kLoggedInSuffix));
}

void SessionDispatcher::refuse(const LoginAttempt& a, LoginVerdict verdict) {
  // Answered (or about to be): no longer a login under way.
  state_.transport.settleStranger(a.connection);
  if (verdict == LoginVerdict::DatabaseDown) {
    // Not a guess: agents retrying through an outage must not be throttled.
    state_.transport.send(a.reply, proto::msg::buildMsg(text::kDatabaseUnavailable));
    log_.line(std::string(text::kDatabaseUnavailableLog));
    return;
  }
  if (metrics_) metrics_->loginRefused();
  const bool wrongPassword = verdict == LoginVerdict::WrongPassword;
  std::string answer = proto::msg::buildMsg(wrongPassword ? text::kWrongPassword : text::kNoSuchUser);
  // The answer waits as the refusals say, counted from its arrival: a
  // check held for its turn from one address has waited part of it already.
  const auto throttled = state_.throttle.refused(a.user, a.address);
  const auto waitedSoFar = log_.clock().steady() - a.arrived;
  const auto delay = std::max(throttled - waitedSoFar, std::chrono::milliseconds(0));
  std::string line = "  " + loggableName(a.user) +
                     std::string(wrongPassword ? text::kWrongPasswordLog : text::kNoSuchUserLog) + " (" + a.address +
                     ")";
  // Delays are whole seconds; a check that waited a few milliseconds for
  // its turn was not held back.
  const auto answeredAfter = std::chrono::duration_cast<std::chrono::seconds>(waitedSoFar + delay).count();
  if (answeredAfter > 0) line += ", " + std::to_string(answeredAfter) + std::string(text::kAnsweredAfterSuffix);
  log_.line(line);
  if (delay.count() == 0) {
    state_.transport.send(a.reply, answer);
    return;
  }
  state_.throttle.hold(a.connection, delay,
                 [this, reply = a.reply, answer = std::move(answer)] { state_.transport.send(reply, answer); });
}

void SessionDispatcher::tooSoon(const LoginAttempt& a, std::chrono::milliseconds wait) {
  state_.transport.settleStranger(a.connection);
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(wait + std::chrono::milliseconds(999)).count();
  log_.line("  " + loggableName(a.user) + std::string(text::kTooManyTriesLog) + " (" + a.address + ")");
  state_.transport.send(a.reply, proto::msg::buildMsg(std::string(text::kTooManyTriesPrefix) + std::to_string(seconds) +
                                                      std::string(text::kTooManyTriesSuffix)));
}

std::string SessionDispatcher::relayableChatText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (static_cast<unsigned char>(c) >= 0x80 && i + 1 < text.size()) {
      out += c;
      out += text[++i];  // a trail byte 0x7C is part of the character
    } else if (c == '|') {
      out.append(text::kFullWidthBar);
    } else {
      out += c;
    }
  }
  return out;
}

void SessionDispatcher::relayChat(long long connection, const std::string& text) {
  const std::string chat = proto::msg::payloadOf(text, proto::msg::kChat);
  const std::string sender = state_.desks.userNameOf(connection);
  if (chat.size() > kMaxChatText) {
    log_.line(std::string(text::kChatTooLongPrefix) + sender + " " + std::to_string(chat.size()));
    return;
  }
  state_.desks.sendToAll(proto::msg::buildChatRelay(log_.timeOfDay(), sender, relayableChatText(chat)));
}

}  // namespace hub

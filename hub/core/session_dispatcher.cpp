#include "hub/core/session_dispatcher.h"

#include <optional>

#include "hub/core/hub_log.h"
#include "hub/core/hub_texts.h"
#include "hub/core/online_desks.h"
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

SessionDispatcher::SessionDispatcher(std::mutex& hubLock, OnlineDesks& desks, OrderService& orders, LoginCheck& login,
                                     const proto::PayloadCipher& cipher, HubLog& log)
    : hubLock_(hubLock),
      desks_(desks),
      orders_(orders),
      login_(login),
      cipher_(cipher),
      log_(log),
      throttle_(log.clock()) {}

void SessionDispatcher::handle(const proto::LinkEvent& event) {
  if (event.kind == proto::DeskListener::kGone) {
    std::lock_guard lock(hubLock_);
    onGone(event.connection);
  } else if (event.kind == proto::DeskListener::kMessage) {
    onMessage(event);
  }
}

void SessionDispatcher::releaseHeldLogins() {
  std::lock_guard lock(hubLock_);
  throttle_.runDue();
}

std::size_t SessionDispatcher::heldLogins() const {
  std::lock_guard lock(hubLock_);
  return throttle_.holding();
}

void SessionDispatcher::onGone(long long connection) {
  throttle_.forget(connection);
  // A connection that never logged in changes nothing: thousands of them
  // coming and going must not send the roster to every desk each time.
  std::string name;
  if (!desks_.leave(connection, &name)) return;
  log_.line("  " + name + std::string(text::kLeftSuffix));
  desks_.refreshList();
  desks_.broadcastRoster();
}

void SessionDispatcher::onMessage(const proto::LinkEvent& event) {
  std::string reply, data;
  if (!proto::DeskListener::receive(event, reply, data)) return;
  if (data.size() > kMaxStrangerMessage) {
    // Before its login a connection may only log in, and a login is short:
    // a large message from it is not worth deciphering.
    std::lock_guard lock(hubLock_);
    if (!desks_.isLoggedIn(event.connection)) return;
  }
  const std::string text = proto::textFromBytes(cipher_.decrypt(data));
  if (auto list = runCommand(event, reply, text)) desks_.transport().send(reply, orders_.publish(*list));
}

std::optional<OrderService::ListFile> SessionDispatcher::runCommand(const proto::LinkEvent& event,
                                                                    const std::string& reply,
                                                                    const std::string& text) {
  const DeskCommand command = proto::msg::recognizeDeskCommand(text);
  if (command == DeskCommand::None) return std::nullopt;
  const long long connection = event.connection;
  std::lock_guard lock(hubLock_);
  if (command == DeskCommand::Login) {
    login(connection, reply, text, event.peer);
    return std::nullopt;
  }
  if (!desks_.isLoggedIn(connection)) return std::nullopt;
  auto& transport = desks_.transport();
  switch (command) {
    case DeskCommand::Chat:
      relayChat(connection, text);
      break;
    case DeskCommand::RecordOnline:
      desks_.broadcastRoster();
      break;
    case DeskCommand::Heartbeat:
      transport.send(reply, proto::msg::buildYouHere());
      break;
    default:
      if (auto answer = orders_.handle(command, text, desks_.userNameOf(connection))) {
        if (answer->list) return std::move(answer->list);
        transport.send(reply, answer->answer);
      }
      break;
  }
  return std::nullopt;
}

void SessionDispatcher::login(long long connection, const std::string& reply, const std::string& text,
                              const std::string& address) {
  auto& transport = desks_.transport();
  const auto pieces = proto::splitText(text);
  const bool shaped = pieces.size() == proto::msg::kLoginPieces;
  if (!shaped || proto::md5Hex(proto::joinPieces(pieces, 0, 3)) != pieces[3]) {
    transport.send(reply, proto::msg::buildMsg(text::kIncomplete));
    transport.disconnect(connection);
    throttle_.forget(connection);
    // A logged-in desk closed here would otherwise stay listed as online
    // with a dead connection until someone kicks it.
    if (desks_.leave(connection, nullptr)) desks_.refreshList();
    log_.line(shaped ? text::kLoginDigestClosed : text::kLoginPiecesClosed);
    return;
  }
  // A desk waits for the answer before it tries again: a second login
  // meanwhile is a guess that would not wait its turn.
  if (throttle_.isHolding(connection)) return;
  LoginAttempt attempt{connection, reply, pieces[1], pieces[2], address, log_.clock().steady()};
  if (throttle_.holdCheck(connection, attempt.user, [this, attempt] { decide(attempt, true); })) return;
  decide(attempt, false);
}

void SessionDispatcher::decide(const LoginAttempt& a, bool waited) {
  const LoginVerdict verdict = login_.check(a.user, a.password);
  if (verdict != LoginVerdict::Accepted) {
    refuse(a, verdict, waited);
    return;
  }
  auto& transport = desks_.transport();
  // A held check may find its connection closed meanwhile; entering it
  // would put out a live desk of the same name.
  if (waited && !transport.trust(a.connection)) return;
  throttle_.accepted(a.user);
  desks_.enter(a.connection, a.user);
  transport.send(a.connection, proto::msg::buildLoginOk());
  desks_.refreshList();
  log_.line("  " + a.user + std::string(text::kLoggedInSuffix));
}

void SessionDispatcher::refuse(const LoginAttempt& a, LoginVerdict verdict, bool waited) {
  if (verdict == LoginVerdict::DatabaseDown) {
    // Not a guess: agents retrying through an outage must not be throttled.
    desks_.transport().send(a.reply, proto::msg::buildMsg(text::kDatabaseUnavailable));
    log_.line(std::string(text::kDatabaseUnavailableLog));
    return;
  }
  const bool wrongPassword = verdict == LoginVerdict::WrongPassword;
  std::string answer = proto::msg::buildMsg(wrongPassword ? text::kWrongPassword : text::kNoSuchUser);
  // A held check has had its wait; otherwise the answer waits, if the throttle says so.
  const auto throttled = throttle_.refused(a.user, a.address);
  const auto delay = waited ? std::chrono::milliseconds(0) : throttled;
  std::string line = "  " + loggableName(a.user) +
                     std::string(wrongPassword ? text::kWrongPasswordLog : text::kNoSuchUserLog) + " (" + a.address +
                     ")";
  const auto answeredAfter = waited ? log_.clock().steady() - a.arrived : delay;
  if (answeredAfter.count() > 0)
    line += ", " + std::to_string(std::chrono::duration_cast<std::chrono::seconds>(answeredAfter).count()) +
            std::string(text::kAnsweredAfterSuffix);
  log_.line(line);
  if (delay.count() == 0) {
    desks_.transport().send(a.reply, answer);
    return;
  }
  throttle_.hold(a.connection, delay,
                 [this, reply = a.reply, answer = std::move(answer)] { desks_.transport().send(reply, answer); });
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
  const std::string sender = desks_.userNameOf(connection);
  if (chat.size() > kMaxChatText) {
    log_.line(std::string(text::kChatTooLongPrefix) + sender + " " + std::to_string(chat.size()));
    return;
  }
  desks_.sendToAll(proto::msg::buildChatRelay(log_.timeOfDay(), sender, relayableChatText(chat)));
}

}  // namespace hub

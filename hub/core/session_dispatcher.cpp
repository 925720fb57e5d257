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

SessionDispatcher::SessionDispatcher(std::mutex& hubLock, OnlineDesks& desks, OrderService& orders, LoginCheck& login,
                                     const proto::PayloadCipher& cipher, HubLog& log)
    : hubLock_(hubLock), desks_(desks), orders_(orders), login_(login), cipher_(cipher), log_(log) {}

void SessionDispatcher::handle(const proto::LinkEvent& event) {
  if (event.kind == proto::DeskListener::kGone) {
    std::lock_guard lock(hubLock_);
    onGone(event.connection);
  } else if (event.kind == proto::DeskListener::kMessage) {
    onMessage(event);
  }
}

void SessionDispatcher::onGone(long long connection) {
  std::string name;
  if (desks_.leave(connection, &name)) log_.line("  " + name + std::string(text::kLeftSuffix));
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
  if (auto list = runCommand(event.connection, reply, text)) desks_.transport().send(reply, orders_.publish(*list));
}

std::optional<OrderService::ListFile> SessionDispatcher::runCommand(long long connection, const std::string& reply,
                                                                    const std::string& text) {
  const DeskCommand command = proto::msg::recognizeDeskCommand(text);
  if (command == DeskCommand::None) return std::nullopt;
  std::lock_guard lock(hubLock_);
  if (command == DeskCommand::Login) {
    login(connection, reply, text);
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

void SessionDispatcher::login(long long connection, const std::string& reply, const std::string& text) {
  auto& transport = desks_.transport();
  const auto pieces = proto::splitText(text);
  const bool shaped = pieces.size() == proto::msg::kLoginPieces;
  if (!shaped || proto::md5Hex(proto::joinPieces(pieces, 0, 3)) != pieces[3]) {
    transport.send(reply, proto::msg::buildMsg(text::kIncomplete));
    transport.disconnect(connection);
    // A logged-in desk closed here would otherwise stay listed as online
    // with a dead connection until someone kicks it.
    if (desks_.leave(connection, nullptr)) desks_.refreshList();
    log_.line(shaped ? text::kLoginDigestClosed : text::kLoginPiecesClosed);
    return;
  }
  const std::string& user = pieces[1];
  switch (login_.check(user, pieces[2])) {
    case LoginVerdict::Accepted:
      desks_.enter(connection, user);
      transport.send(connection, proto::msg::buildLoginOk());
      desks_.refreshList();
      log_.line("  " + user + std::string(text::kLoggedInSuffix));
      break;
    case LoginVerdict::WrongPassword:
      transport.send(reply, proto::msg::buildMsg(text::kWrongPassword));
      log_.line(text::kWrongPasswordLog);
      break;
    case LoginVerdict::NoSuchUser:
      transport.send(reply, proto::msg::buildMsg(text::kNoSuchUser));
      log_.line(text::kNoSuchUserLog);
      break;
    case LoginVerdict::DatabaseDown:
      transport.send(reply, proto::msg::buildMsg(text::kDatabaseUnavailable));
      log_.line(text::kDatabaseUnavailableLog);
      break;
  }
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
  const std::string body = relayableChatText(proto::msg::payloadOf(text, proto::msg::kChat));
  desks_.sendToAll(proto::msg::buildChatRelay(log_.timeOfDay(), desks_.userNameOf(connection), body));
}

}  // namespace hub

#include "desk/core/desk_dispatcher.h"

#include <QDir>

#include "desk/core/gbk.h"
#include "platform/working_set.h"
#include "protocol/gbk_text.h"
#include "protocol/hub_link.h"
#include "protocol/messages.h"

namespace desk {
DeskDispatcher::DeskDispatcher(Parts parts) : p_(std::move(parts)) {}

void DeskDispatcher::handle(const proto::LinkEvent& event) {
  if (event.kind == proto::HubLink::kDisconnected) {
    p_.gui.run([this] { p_.actions.connectionLost(); });
    return;
  }
  if (event.kind != proto::HubLink::kMessage) return;
  handleMessage(proto::textFromBytes(event.data));
}

void DeskDispatcher::handleMessage(const std::string& text) {
  using proto::msg::HubCommand;
  switch (proto::msg::recognizeHubCommand(text)) {
    case HubCommand::LoginOk: {
      const bool again = p_.login.loggedIn();
      // Set before the login window closes: its closing reads the flag.
      p_.login.markLoggedIn();
      p_.gui.run([this] { p_.actions.loginSucceeded(); });
      // Start-up asks for the roster after the first login. After a re-login
      // the list shown is the one from before the connection was lost, and
      // the hub tells nobody of a login: asking has it sent to every desk.
      if (again) p_.channel.sendToHub(proto::msg::buildRecordOnlineRequest());
      break;
    }
    case HubCommand::Msg: {
      const std::string said = proto::msg::payloadOf(text, proto::msg::kMsg);
      if (said == proto::msg::kTextLoggedInElsewhere)
        p_.gui.run([this, reason = fromGbk(said)] { p_.actions.loggedInElsewhere(reason); });
      // A refused shipment was not written either: the desk puts it back.
      const bool lost = said == proto::msg::kTextChangeFailed || said == proto::msg::kTextShipRefused;
      if (lost || said == proto::msg::kTextChangeKept)
        p_.gui.run([this, lost] { p_.actions.orderChangeUnwritten(lost); });
      const QString shown = fromGbk(said);
      p_.gui.run([this, shown] { p_.actions.showHubMessage(shown); });
      break;
    }
    case HubCommand::NewOrder: onNewOrder(text); break;
    case HubCommand::OrdersList: onOrdersList(text); break;
    case HubCommand::OrderInfo: onOrderInfo(text); break;
    case HubCommand::Chat: onChat(text); break;
    case HubCommand::RecordOnline: {
      QStringList names;
      for (const std::string& name : proto::msg::parseRoster(text)) names << fromGbk(name);
      p_.gui.run([this, names] { p_.actions.setRoster(names); });
      break;
    }
    case HubCommand::YouHere: p_.gui.run([this] { p_.actions.showOnline(); }); break;
    case HubCommand::OrderChanged: onOrderChanged(text); break;
    case HubCommand::OrderHistory: onOrderHistory(text); break;
    case HubCommand::None: break;
  }
}

void DeskDispatcher::play(const QString& file) { p_.sound.play(QDir(p_.soundDir).filePath(file)); }

void DeskDispatcher::behindDownloads(std::function<void()> task) {
  if (p_.downloads) {
    p_.downloads->post(std::move(task));
  } else {
    task();
  }
}

template <class Use>
void DeskDispatcher::withExchangeFile(const std::string& name, Use use) {
  use(p_.fetcher.fetchExchangeFile(name));
  p_.channel.sendToHub(proto::msg::buildPlsDel(name));
}

void DeskDispatcher::onNewOrder(const std::string& text) {
  if (!p_.gui.run([this] { p_.actions.ensureNewOrderPopup(); })) return;
  play(kNewOrderSound);
  const std::vector<std::string> fields = proto::splitText(text);
  if (!isNewOrderFields(fields)) return;
  const DeskOrder order = DeskOrder::fromFields(fields, 1);
  // The row joins the list after a list asked before it has replaced it.
  behindDownloads([this, order] { p_.gui.run([this, order] { p_.actions.addNewOrder(order); }); });
}

void DeskDispatcher::onOrdersList(const std::string& text) {
  behindDownloads([this, name = proto::msg::payloadOf(text, proto::msg::kOrdersList)] { takeOrderList(name); });
}

void DeskDispatcher::takeOrderList(const std::string& name) {
  withExchangeFile(name, [this](std::string file) {
    // The old rows go first, as the list is emptied before it is refilled:
    // two large lists never sit in memory together.
    p_.gui.run([this] {
      std::vector<DeskOrder> none;
      p_.actions.replaceOrderList(none);
    });
    auto rows = std::make_shared<std::vector<DeskOrder>>(ordersOfListFile(std::move(file)));
    const std::size_t count = rows->size();
    if (!rows->empty()) p_.gui.run([this, rows] { p_.actions.replaceOrderList(*rows); });
    p_.gui.run([this, count] { p_.actions.orderListDone(count); });
    rows.reset();
    // The file, its lines and the old rows were megabytes: give them back.
    platform::trimWorkingSet();
  });
}

void DeskDispatcher::onOrderInfo(const std::string& text) {
  auto window = std::make_shared<std::optional<DetailWindowId>>();
  // Which window asked is settled now, in the order of the hub's answers.
  if (!p_.gui.run([this, window] { *window = p_.actions.goodsReplyWanted(); })) return;
  behindDownloads([this, window, name = proto::msg::payloadOf(text, proto::msg::kOrderInfo)] {
    withExchangeFile(name, [this, window](const std::string& file) {
      if (!*window) return;  // no detail window takes it: the lines are dropped
      auto rows = std::make_shared<std::vector<GoodsListRow>>(goodsListRows(file));
      p_.gui.run([this, window, rows] { p_.actions.showGoods(**window, *rows); });
    });
  });
}

void DeskDispatcher::onOrderChanged(const std::string& text) {
  auto change = proto::msg::parseOrderChanged(text);
  if (!change) return;  // not 27 pieces: ignored
  const QString user = fromGbk(change->user);
  const DeskOrder order = DeskOrder::fromSummary(change->order);
  // A list asked before the change would otherwise replace the changed row.
  behindDownloads([this, user, order] {
    p_.gui.run([this, user, order] { p_.actions.applyOrderChange(user, order); });
  });
}

void DeskDispatcher::onOrderHistory(const std::string& text) {
  withExchangeFile(proto::msg::payloadOf(text, proto::msg::kOrderHistory), [this](const std::string& file) {
    auto history = std::make_shared<proto::msg::OrderHistoryFile>(proto::msg::parseOrderHistoryFile(file));
    if (history->orderId.empty()) return;  // not fetched, or no such order
    p_.gui.run([this, history] { p_.actions.showOrderHistory(*history); });
  });
}

void DeskDispatcher::onChat(const std::string& text) {
  const ChatLineView view = chatLineView(text, p_.login.user());
  if (!view.popupText) return;  // fewer than three pieces: ignored
  if (!view.history.empty()) {
    if (view.fromOther) play(kChatSound);
    p_.gui.run([this, segments = view.history] { p_.actions.appendChat(segments); });
  }
  p_.gui.run([this, shown = *view.popupText] { p_.actions.raiseMessagePopupIfHidden(shown); });
  p_.gui.run([this] { p_.actions.scrollChatByPage(); });
}

void DeskDispatcher::loadBacklog() {
  withExchangeFile(std::string(proto::msg::kBacklogName), [this](const std::string& file) {
    if (file.empty()) return;
    p_.gui.run([this] { p_.actions.ensureNewOrderPopup(); });
    play(kNewOrderSound);
    for (const std::string& line : proto::splitRows(file)) {
      const std::vector<std::string> fields = proto::splitText(line);
      if (!isNewOrderFields(fields)) continue;
      const DeskOrder order = DeskOrder::fromFields(fields, 1);
      p_.gui.run([this, order] { p_.actions.addNewOrder(order); });
    }
  });
}

}  // namespace desk

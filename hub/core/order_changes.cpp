#include "hub/core/order_changes.h"

#include <mysqld_error.h>

#include <string>
#include <utility>

#include "hub/core/database_link.h"
#include "hub/core/hub_log.h"
#include "hub/core/hub_texts.h"
#include "hub/core/order_queries.h"
#include "hub/core/order_search_index.h"
#include "hub/core/waiting_journal.h"
#include "protocol/time_encoding.h"

namespace hub {
namespace {

using proto::msg::DeskCommand;

// The codes each change sets: a row without them did not take it.
bool showsChange(DeskCommand command, const proto::OrderSummary& row) {
  using proto::OrderField;
  switch (command) {
    case DeskCommand::Confirm:
      return row[OrderField::OrderStatus] == "5";
    case DeskCommand::Ship:
      // A correction leaves an order received as it is.
      return row[OrderField::ShippingStatus] == "1" || row[OrderField::ShippingStatus] == "2";
    case DeskCommand::Receipt:
      return row[OrderField::PayStatus] == "2" && row[OrderField::ShippingStatus] == "2";
    case DeskCommand::OrderNote:
      return true;  // the note is the history row, written after this
    default:
      return false;
  }
}

}  // namespace

OrderChanges::OrderChanges(DatabaseLink& link, WaitingJournal& journal, HubLog& log)
    : db_(link),
      journal_(journal),
      log_(log),
      writer_(link, log),
      shopSettings_(log.clock()),
      shipment_(link, log, shopSettings_) {}

void OrderChanges::noteLostChange(std::string_view change) {
  // Named so that it can be made again by hand. A missing column the link
  // has named itself.
  if (db_.lastError() == ER_BAD_FIELD_ERROR && !db_.lastFailedForLink()) return;
  log_.line(std::string(text::kOrderChangeLostPrefix) + std::string(change));
}

std::string OrderChanges::change(DeskCommand command, std::string_view request, const std::vector<std::string>& p,
                                 std::string_view userName) {
  const OrderChange c{command, p, std::string(userName), proto::countFromTime(log_.clock().now())};
  const std::string text = c.text();
  // While earlier changes wait in the journal this one waits behind them,
  // or an older one written later would overwrite it.
  const bool waiting = !journal_.empty();
  if (!waiting) {
    bool refused = false;
    if (write(c, refused)) return refused ? proto::msg::buildMsg(text::kShipRefused) : std::string();
    if (!db_.lastFailedForLink()) {
      noteLostChange(text);
      return proto::msg::buildMsg(text::kChangeFailed);
    }
  }
  if (!journal_.append(journalEntry(c.at, c.user, request))) {
    noteLostChange(text);
    return proto::msg::buildMsg(text::kChangeFailed);
  }
  const std::uint64_t id = journal_.entries().back().id;
  log_.line(std::string(text::kOrderChangeKeptPrefix) + text);
  // Behind others, the link may be back (or a statement reconnects it);
  // having just failed, it is not asked again at once.
  if (waiting) replayJournal();
  for (const auto& e : journal_.entries())
    if (e.id == id) return proto::msg::buildMsg(text::kChangeKept);
  return {};
}

void OrderChanges::replayJournal() {
  // A reconnect during the replay must not start a second one inside it.
  if (replaying_) return;
  replaying_ = true;
  while (!journal_.empty()) {
    const std::string entry = journal_.entries().front().text;
    const auto parts = parseJournalEntry(entry);
    const auto c = parts ? OrderChange::fromRequest(parts->request, parts->user, parts->at) : std::nullopt;
    bool refused = false;
    if (!c) {
      noteLostChange(parts ? parts->request : entry);
    } else if (write(*c, refused)) {
      // The desk that sent it heard it was kept: now only the log can tell.
      log_.line(std::string(refused ? text::kShipRefusedLogPrefix : text::kOrderChangeReplayedPrefix) + c->text());
    } else if (db_.lastFailedForLink()) {
      break;  // down again: the rest waits, in order
    } else {
      noteLostChange(c->text());  // refused by the server: it never will take it
    }
    journal_.firstDone();
  }
  replaying_ = false;
}

bool OrderChanges::write(const OrderChange& c, bool& refused) {
  // Writing a change a second time (its acknowledgement lost with the link,
  // or the hub stopped before the journal said it was written) leaves the
  // order and its history as once.
  bool asDeskChange = true;
  if (c.command == DeskCommand::Ship && shopShip_) {
    switch (shipment_.ship(c)) {
      case ShopShipment::Outcome::Refused:
        refused = true;
        return true;
      case ShopShipment::Outcome::LinkLost:
      case ShopShipment::Outcome::Failed:
        return false;
      case ShopShipment::Outcome::Written:
        asDeskChange = false;
        break;
      case ShopShipment::Outcome::AsDeskChange:
        break;
    }
  }
  if (asDeskChange && !writer_.update(c)) return false;
  // Read back as a new order is: what the desks show is what the shop holds.
  auto rows = db_.query(orderSummarySelect("WHERE a.order_id = ?"), {integerOrText(c.pieces[1])});
  if (!rows) return !db_.lastFailedForLink();
  if (!rows->next()) return true;  // no such order: nothing changed
  proto::OrderSummary row;
  OrderSummaryReader(*rows).read(*rows, row);
  if (!showsChange(c.command, row)) {
    noteLostChange(c.text());
    return true;
  }
  if (!writer_.addHistory(c, row)) return false;
  if (searchIndex_)
    if (auto indexed = IndexedOrder::fromRow(row)) searchIndex_->put(std::move(*indexed));
  fillStandIns(row);
  std::string announcement = proto::msg::buildOrderChanged(c.user, row.toRow());
  announcements_.push_back(std::move(announcement));
  return true;
}

}  // namespace hub

#include "protocol/messages.h"

#include <array>
#include <utility>

#include "protocol/digest.h"
#include "protocol/gbk_text.h"

namespace proto::msg {

namespace {

template <typename Command>
struct Token {
  std::string_view token;
  Command command;
  std::size_t pieces = 0;  // with a digest: the request's pieces
};

template <typename Command, std::size_t N>
Command recognize(std::string_view text, const std::array<Token<Command>, N>& table) {
  for (const auto& t : table)
    if (hasToken(text, t.token)) return t.command;
  return Command::None;
}

// The hub compares in this order; the first match decides.
constexpr std::array<Token<DeskCommand>, 13> kDeskTokens = {{
    {kLogin, DeskCommand::Login, kLoginPieces},
    {kCheckOrders, DeskCommand::CheckOrders, kCheckOrdersPieces},
    {kPlsDel, DeskCommand::PlsDel},
    {kOrderInfo, DeskCommand::OrderInfo, kOrderInfoPieces},
    {kChat, DeskCommand::Chat},
    {kRecordOnline, DeskCommand::RecordOnline},
    {kConfirm, DeskCommand::Confirm, kConfirmPieces},
    {kShip, DeskCommand::Ship, kShipPieces},
    {kReceipt, DeskCommand::Receipt, kReceiptPieces},
    {kHeartbeat, DeskCommand::Heartbeat},
    {kFindOrders, DeskCommand::FindOrders},
    {kOrderHistory, DeskCommand::OrderHistory, kOrderHistoryPieces},
    {kOrderNote, DeskCommand::OrderNote, kOrderNotePieces},
}};

// The desk's order of comparison.
constexpr std::array<Token<HubCommand>, 10> kHubTokens = {{
    {kLoginOk, HubCommand::LoginOk},
    {kMsg, HubCommand::Msg},
    {kNewOrder, HubCommand::NewOrder},
    {kOrdersList, HubCommand::OrdersList},
    {kOrderInfo, HubCommand::OrderInfo},
    {kChat, HubCommand::Chat},
    {kRecordOnline, HubCommand::RecordOnline},
    {kYouHere, HubCommand::YouHere},
    {kOrderChanged, HubCommand::OrderChanged},
    {kOrderHistory, HubCommand::OrderHistory},
}};

std::string concat(std::initializer_list<std::string_view> parts) {
  std::size_t size = 0;
  for (auto p : parts) size += p.size();
  std::string out;
  out.reserve(size);
  for (auto p : parts) out += p;
  return out;
}

}  // namespace

std::string withDigest(std::string_view text) { return concat({text, "|", md5Hex(text)}); }

std::string buildLogin(std::string_view user, std::string_view password) {
  return withDigest(concat({kLogin, user, "|", password}));
}

std::string buildCheckOrders(std::int64_t startCount, std::int64_t endCount, std::string_view stateCode) {
  return withDigest(concat({kCheckOrders, formatInteger(startCount), "|", formatInteger(endCount), "|", stateCode}));
}

std::string buildOrderInfo(std::string_view orderId) { return withDigest(concat({kOrderInfo, orderId})); }

std::string buildConfirm(std::string_view orderId) { return withDigest(concat({kConfirm, orderId})); }

std::string buildShip(std::string_view orderId, std::string_view courier, std::string_view trackingNo) {
  return withDigest(concat({kShip, orderId, "|", courier, "|", trackingNo}));
}

std::string buildReceipt(std::string_view orderId, std::string_view amount) {
  return withDigest(concat({kReceipt, orderId, "|", amount}));
}

std::string buildPlsDel(std::string_view fileName) { return concat({kPlsDel, fileName}); }
std::string buildChat(std::string_view text) { return concat({kChat, text}); }
std::string buildRecordOnlineRequest() { return std::string(kRecordOnline); }
std::string buildHeartbeat(std::string_view user) { return concat({kHeartbeat, user}); }
std::string buildFindOrders(std::string_view text) { return withDigest(concat({kFindOrders, text})); }

std::optional<std::string> parseFindOrders(std::string_view text) {
  if (!hasToken(text, kFindOrders)) return std::nullopt;
  const auto pieces = splitText(text);
  if (pieces.size() < 3 || md5Hex(joinPieces(pieces, 0, pieces.size() - 1)) != pieces.back()) return std::nullopt;
  return joinPieces(pieces, 1, pieces.size() - 2);
}

std::string buildOrderHistory(std::string_view orderId) { return withDigest(concat({kOrderHistory, orderId})); }

std::string buildOrderNote(std::string_view orderId, std::string_view note) {
  return withDigest(concat({kOrderNote, orderId, "|", sanitizeField(note)}));
}

DeskCommand recognizeDeskCommand(std::string_view text) { return recognize(text, kDeskTokens); }

std::size_t requestPieces(DeskCommand command) {
  for (const auto& t : kDeskTokens)
    if (t.command == command) return t.pieces;
  return 0;
}

std::optional<std::vector<std::string>> checkRequest(std::string_view text, std::size_t pieces) {
  if (pieces < 2) return std::nullopt;
  auto split = splitText(text);
  if (split.size() != pieces) return std::nullopt;
  if (md5Hex(joinPieces(split, 0, pieces - 1)) != split.back()) return std::nullopt;
  return split;
}

std::string buildLoginOk() { return concat({kLoginOk, kTextLoginOk}); }
std::string buildMsg(std::string_view text) { return concat({kMsg, text}); }
std::string buildNewOrder(std::string_view summaryRow) { return concat({kNewOrder, summaryRow}); }
std::string buildOrdersList(std::string_view fileName) { return concat({kOrdersList, fileName}); }
std::string buildOrderInfoReply(std::string_view fileName) { return concat({kOrderInfo, fileName}); }
std::string buildOrderHistoryReply(std::string_view fileName) { return concat({kOrderHistory, fileName}); }

std::string buildChatRelay(std::string_view time8, std::string_view sender, std::string_view text) {
  return concat({kChat, "[", time8, "]|", sender, "|", text});
}

std::string buildRoster(const std::vector<std::string>& names) {
  std::string out(kRecordOnline);
  for (const auto& name : names) {
    out += name;
    out += '|';
  }
  return out;
}

std::string buildYouHere() { return std::string(kYouHere); }

std::string buildOrderChanged(std::string_view user, std::string_view summaryRow) {
  return concat({kOrderChanged, sanitizeField(user), "|", summaryRow});
}

HubCommand recognizeHubCommand(std::string_view text) { return recognize(text, kHubTokens); }

std::string payloadOf(std::string_view text, std::string_view token) { return removeAll(text, token); }

std::optional<ChatLine> parseChatRelay(std::string_view text) {
  auto pieces = splitText(removeAll(text, kChat));
  if (pieces.size() != 3) return std::nullopt;
  return ChatLine{std::move(pieces[0]), std::move(pieces[1]), std::move(pieces[2])};
}

std::vector<std::string> parseRoster(std::string_view text) { return splitText(removeAll(text, kRecordOnline)); }

std::optional<OrderSummary> parseNewOrder(std::string_view text) {
  if (!hasToken(text, kNewOrder)) return std::nullopt;
  const auto pieces = splitText(text);
  if (pieces.size() != kNewOrderPieces) return std::nullopt;
  return OrderSummary::fromPieces(pieces, 1);
}

std::optional<OrderChange> parseOrderChanged(std::string_view text) {
  if (!hasToken(text, kOrderChanged)) return std::nullopt;
  auto pieces = splitText(text);
  if (pieces.size() != kOrderChangedPieces) return std::nullopt;
  auto order = OrderSummary::fromPieces(pieces, 2);
  if (!order) return std::nullopt;
  return OrderChange{std::move(pieces[1]), std::move(*order)};
}

std::string OrderHistoryEntry::toRow() const {
  return concat({sanitizeField(user), "|", at, "|", orderStatus, "|", shippingStatus, "|", payStatus, "|",
                 sanitizeField(note)});
}

std::optional<OrderHistoryEntry> OrderHistoryEntry::parse(std::string_view row) {
  auto f = splitText(row);
  // An empty note is the empty piece that splitting drops at the very end.
  if (f.size() == kFieldCount - 1 && !row.empty() && row.back() == '|') f.emplace_back();
  if (f.size() != kFieldCount) return std::nullopt;
  return OrderHistoryEntry{std::move(f[0]), std::move(f[1]), std::move(f[2]),
                           std::move(f[3]), std::move(f[4]), std::move(f[5])};
}

OrderHistoryFile parseOrderHistoryFile(std::string_view text) {
  OrderHistoryFile file;
  const std::vector<std::string> rows = splitRows(text);
  if (rows.size() < 2) return file;
  file.orderId = rows[0];
  file.postscript = rows[1];
  for (std::size_t i = 2; i < rows.size(); ++i)
    if (auto entry = OrderHistoryEntry::parse(rows[i])) file.entries.push_back(std::move(*entry));
  return file;
}

std::string buildNewOrderNotice(std::string_view orderSn) { return concat({kNewOrder, orderSn}); }

}  // namespace proto::msg

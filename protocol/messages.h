#pragma once
// The message catalogue: builders and parsers for every desk-to-hub and
// hub-to-desk message. Texts are GBK; nothing here encrypts.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/order_rows.h"

namespace proto::msg {

// Tokens, "|" included.
inline constexpr std::string_view kLogin = "velmorlogin|";
inline constexpr std::string_view kCheckOrders = "checkorders|";
inline constexpr std::string_view kPlsDel = "plsdel|";
inline constexpr std::string_view kOrderInfo = "orderinfo|";
inline constexpr std::string_view kChat = "chat|";
inline constexpr std::string_view kRecordOnline = "recordonline|";
inline constexpr std::string_view kConfirm = "qrorder|";
inline constexpr std::string_view kShip = "fhorder|";
inline constexpr std::string_view kReceipt = "qsorder|";
inline constexpr std::string_view kHeartbeat = "ihere|";
// Added: the shop-wide order search (answered with "orderslist|").
inline constexpr std::string_view kFindOrders = "findorders|";
// Added: an order's history and buyer's message (answered "orderhistory|"
// with a file), and an agent's note added to the history.
inline constexpr std::string_view kOrderHistory = "orderhistory|";
inline constexpr std::string_view kOrderNote = "ordernote|";
inline constexpr std::string_view kLoginOk = "loginok|";
inline constexpr std::string_view kMsg = "msg|";
inline constexpr std::string_view kNewOrder = "neworder|";
inline constexpr std::string_view kOrdersList = "orderslist|";
inline constexpr std::string_view kYouHere = "youhere|";
// Added: an order changed by a desk, sent by the hub to every desk.
inline constexpr std::string_view kOrderChanged = "orderchanged|";

inline constexpr std::string_view kBacklogName = "neworders.txt";
// The hub's answer to the web shop's new-order notice.
inline constexpr std::string_view kNoticeOk = "ok";

// The hub's texts (GBK bytes).
inline constexpr std::string_view kTextLoginOk = "\xB5\xC7\xC2\xBD\xB3\xC9\xB9\xA6";  // 登陆成功
inline constexpr std::string_view kTextIncomplete = "\xCA\xFD\xBE\xDD\xB2\xBB\xCD\xEA\xD5\xFB";  // 数据不完整
inline constexpr std::string_view kTextWrongPassword = "\xC3\xDC\xC2\xEB\xB4\xED\xCE\xF3";  // 密码错误
inline constexpr std::string_view kTextNoSuchUser = "\xCE\xDE\xB4\xCB\xD3\xC3\xBB\xA7";  // 无此用户
// The hub's answers about an order change it could not write at once.
// "数据库暂不可用，修改已记下，数据库恢复后自动写入": kept, written later
inline constexpr std::string_view kTextChangeKept =
    "\xca\xfd\xbe\xdd\xbf\xe2\xd4\xdd\xb2\xbb\xbf\xc9\xd3\xc3\xa3\xac\xd0\xde\xb8\xc4\xd2\xd1\xbc\xc7\xcf\xc2\xa3\xac"
    "\xca\xfd\xbe\xdd\xbf\xe2\xbb\xd6\xb8\xb4\xba\xf3\xd7\xd4\xb6\xaf\xd0\xb4\xc8\xeb";
// "订单修改未能写入数据库，请稍后重做": neither written nor kept
inline constexpr std::string_view kTextChangeFailed =
    "\xb6\xa9\xb5\xa5\xd0\xde\xb8\xc4\xce\xb4\xc4\xdc\xd0\xb4\xc8\xeb\xca\xfd\xbe\xdd\xbf\xe2\xa3\xac\xc7\xeb\xc9\xd4"
    "\xba\xf3\xd6\xd8\xd7\xf6";
// "该账号已在另一台电脑登录": sent to a desk before the hub closes it for a
// login of the same account elsewhere.
inline constexpr std::string_view kTextLoggedInElsewhere =
    "\xb8\xc3\xd5\xcb\xba\xc5\xd2\xd1\xd4\xda\xc1\xed\xd2\xbb\xcc\xa8\xb5\xe7\xc4\xd4\xb5\xc7\xc2\xbc";
// Stand-ins of empty fields in new-order rows.
inline constexpr std::string_view kTextNotShipped = "\xCE\xB4\xB7\xA2\xBB\xF5";  // 未发货
inline constexpr std::string_view kTextNone = "\xCE\xDE";  // 无

// Piece counts of the requests that carry a digest, token included.
inline constexpr std::size_t kLoginPieces = 4;
inline constexpr std::size_t kCheckOrdersPieces = 5;
inline constexpr std::size_t kOrderInfoPieces = 3;
inline constexpr std::size_t kConfirmPieces = 3;
inline constexpr std::size_t kShipPieces = 5;
inline constexpr std::size_t kReceiptPieces = 4;
inline constexpr std::size_t kNewOrderPieces = 26;
inline constexpr std::size_t kOrderChangedPieces = 27;
inline constexpr std::size_t kOrderHistoryPieces = 3;
inline constexpr std::size_t kOrderNotePieces = 4;

// ---- desk to hub (plain text; the desk encrypts it before sending) ----
// Texts with a digest: the fields joined with "|", then "|" and the MD5 of
// everything before that last "|".
std::string withDigest(std::string_view text);
std::string buildLogin(std::string_view user, std::string_view password);
std::string buildCheckOrders(std::int64_t startCount, std::int64_t endCount, std::string_view stateCode);
std::string buildOrderInfo(std::string_view orderId);
std::string buildConfirm(std::string_view orderId);
std::string buildShip(std::string_view orderId, std::string_view courier, std::string_view trackingNo);
std::string buildReceipt(std::string_view orderId, std::string_view amount);
std::string buildPlsDel(std::string_view fileName);
std::string buildChat(std::string_view text);
std::string buildRecordOnlineRequest();
std::string buildHeartbeat(std::string_view user);
// "findorders|" text "|" digest. The text may hold "|": it is everything
// between the token and the digest's separator.
std::string buildFindOrders(std::string_view text);
// The search text of a well-formed "findorders|" request (digest checked).
std::optional<std::string> parseFindOrders(std::string_view text);
// "orderhistory|" id "|" digest.
std::string buildOrderHistory(std::string_view orderId);
// "ordernote|" id "|" note "|" digest; a "|" or line break in the note is
// replaced as in every row.
std::string buildOrderNote(std::string_view orderId, std::string_view note);

// What the hub recognises, in its order of comparison.
enum class DeskCommand {
  None, Login, CheckOrders, PlsDel, OrderInfo, Chat, RecordOnline, Confirm, Ship, Receipt, Heartbeat,
  FindOrders, OrderHistory, OrderNote,
};
DeskCommand recognizeDeskCommand(std::string_view text);
// The pieces of a well-formed request of `command` (see checkRequest); 0
// for those without a digest.
std::size_t requestPieces(DeskCommand command);

// The request check: exactly `pieces` pieces and the last one the digest of
// the others joined with "|". Gives the pieces (token first) when well formed.
std::optional<std::vector<std::string>> checkRequest(std::string_view text, std::size_t pieces);

// ---- hub to desk (plain text) ----
std::string buildLoginOk();                               // "loginok|登陆成功"
std::string buildMsg(std::string_view text);              // "msg|" + text
std::string buildNewOrder(std::string_view summaryRow);   // "neworder|" + row
std::string buildOrdersList(std::string_view fileName);
std::string buildOrderInfoReply(std::string_view fileName);
// "orderhistory|" + the name of the history file (see OrderHistoryFile).
std::string buildOrderHistoryReply(std::string_view fileName);
// "chat|[" hh:mm:ss "]|" sender "|" text
std::string buildChatRelay(std::string_view time8, std::string_view sender, std::string_view text);
// "recordonline|" then every name followed by "|"
std::string buildRoster(const std::vector<std::string>& names);
std::string buildYouHere();
// "orderchanged|" user "|" row: the order as it reads after `user` changed it.
// A desk without it ignores it, as it does any text it does not know.
std::string buildOrderChanged(std::string_view user, std::string_view summaryRow);

// What the desk recognises, in its order of comparison.
enum class HubCommand {
  None, LoginOk, Msg, NewOrder, OrdersList, OrderInfo, Chat, RecordOnline, YouHere, OrderChanged, OrderHistory,
};
HubCommand recognizeHubCommand(std::string_view text);

// The text that remains when every occurrence of the token is removed
// (msg text, file names, chat body, order number).
std::string payloadOf(std::string_view text, std::string_view token);

struct ChatLine {
  std::string bracketedTime;  // "[09:05:07]"
  std::string sender;
  std::string text;
};
// Every "chat|" removed, then exactly 3 pieces.
std::optional<ChatLine> parseChatRelay(std::string_view text);
// Every "recordonline|" removed, then the pieces are the names.
std::vector<std::string> parseRoster(std::string_view text);

// A "neworder|" message or backlog line: exactly 26 pieces, the token first.
std::optional<OrderSummary> parseNewOrder(std::string_view text);

struct OrderChange {
  std::string user;
  OrderSummary order;
};
// An "orderchanged|" message: exactly 27 pieces, the token first.
std::optional<OrderChange> parseOrderChanged(std::string_view text);

// An order's history file: its first row the order id, the second the
// buyer's message (postscript, one field), then one row per entry of the
// order's history, newest first.
struct OrderHistoryEntry {
  static constexpr std::size_t kFieldCount = 6;
  std::string user;        // action_user
  std::string at;          // log_time, decimal (Time encoding)
  std::string orderStatus, shippingStatus, payStatus;  // decimal codes
  std::string note;        // action_note
  std::string toRow() const;
  static std::optional<OrderHistoryEntry> parse(std::string_view row);
};
struct OrderHistoryFile {
  std::string orderId;
  std::string postscript;
  std::vector<OrderHistoryEntry> entries;
};
// The rows of a history file's text; lines of another shape are skipped.
OrderHistoryFile parseOrderHistoryFile(std::string_view text);

// ---- web shop to hub (plain TCP) ----
// "neworder|" + order number; the hub takes payloadOf(text, kNewOrder).
std::string buildNewOrderNotice(std::string_view orderSn);

}  // namespace proto::msg

#pragma once
// The hub's own texts (log lines, answers) as the GBK bytes they travel as.
// Each constant is followed by its text for the reader.
#include <string_view>

#include "protocol/messages.h"

namespace hub::text {

// Log lines, written behind the time stamp.
inline constexpr std::string_view kDbConnected = "  \xca\xfd\xbe\xdd\xbf\xe2\xc1\xac\xbd\xd3\xb3\xc9\xb9\xa6";  // "  数据库连接成功"
inline constexpr std::string_view kDbFailed =
    "  \xca\xfd\xbe\xdd\xbf\xe2\xc1\xac\xbd\xd3\xca\xa7\xb0\xdc,20\xc3\xeb\xba\xf3\xd6\xd8\xd0\xc2\xc1\xac\xbd\xd3";  // "  数据库连接失败,20秒后重新连接"
inline constexpr std::string_view kLoginPiecesClosed = "  \xd1\xe9\xd6\xa4\xca\xa7\xb0\xdc,\xd2\xd1\xb6\xcf\xbf\xaa";  // "  验证失败,已断开"
inline constexpr std::string_view kLoginDigestClosed =
    "  \xca\xfd\xbe\xdd\xb2\xbb\xcd\xea\xd5\xfb,\xd2\xd1\xb6\xcf\xbf\xaa";  // "  数据不完整,已断开"
inline constexpr std::string_view kWrongPasswordLog = "  \xc3\xdc\xc2\xeb\xb4\xed\xce\xf3";  // "  密码错误"
inline constexpr std::string_view kNoSuchUserLog = "  \xce\xde\xb4\xcb\xd3\xc3\xbb\xa7";  // "  无此用户"
inline constexpr std::string_view kLoggedInSuffix = "  \xb5\xc7\xc2\xbd\xb3\xc9\xb9\xa6";  // "  登陆成功"
inline constexpr std::string_view kLeftSuffix = "  \xc0\xeb\xbf\xaa";  // "  离开"
inline constexpr std::string_view kIncompleteLog = "  \xca\xfd\xbe\xdd\xb2\xbb\xcd\xea\xd5\xfb";  // "  数据不完整"
inline constexpr std::string_view kNewOrderPrefix = "\xd0\xc2\xb6\xa9\xb5\xa5\xa3\xba";  // "新订单："
// "  数据库缺少字段 invoice_name, 请运行 add_invoice_name.sql"
inline constexpr std::string_view kInvoiceNameMissing =
    "  \xca\xfd\xbe\xdd\xbf\xe2\xc8\xb1\xc9\xd9\xd7\xd6\xb6\xce invoice_name, \xc7\xeb\xd4\xcb\xd0\xd0 "
    "add_invoice_name.sql";
// "  拒绝新订单通知: " then the sender's address
inline constexpr std::string_view kNoticeRefusedPrefix =
    "  \xbe\xdc\xbe\xf8\xd0\xc2\xb6\xa9\xb5\xa5\xcd\xa8\xd6\xaa: ";
// "  新订单未送达, 重新投递: " then the order number
inline constexpr std::string_view kNewOrderUndeliveredPrefix =
    "  \xd0\xc2\xb6\xa9\xb5\xa5\xce\xb4\xcb\xcd\xb4\xef, \xd6\xd8\xd0\xc2\xcd\xb6\xb5\xdd: ";
// "  聊天内容过长, 未转发: " then the sender and the text's length in bytes
inline constexpr std::string_view kChatTooLongPrefix =
    "  \xc1\xc4\xcc\xec\xc4\xda\xc8\xdd\xb9\xfd\xb3\xa4, \xce\xb4\xd7\xaa\xb7\xa2: ";
// "  新订单备份文件无法解密, 已另存为 "
inline constexpr std::string_view kBacklogDamagedPrefix =
    "  \xd0\xc2\xb6\xa9\xb5\xa5\xb1\xb8\xb7\xdd\xce\xc4\xbc\xfe\xce\xde\xb7\xa8\xbd\xe2\xc3\xdc, "
    "\xd2\xd1\xc1\xed\xb4\xe6\xce\xaa ";
// "  未登录连接过多, 已关闭最早的连接: " then the address the newest came from
inline constexpr std::string_view kStrangersClosedPrefix =
    "  \xce\xb4\xb5\xc7\xc2\xbc\xc1\xac\xbd\xd3\xb9\xfd\xb6\xe0, "
    "\xd2\xd1\xb9\xd8\xb1\xd5\xd7\xee\xd4\xe7\xb5\xc4\xc1\xac\xbd\xd3: ";

// "  交换文件写入失败: " then the file's path and the reason
inline constexpr std::string_view kExchangeWriteFailedPrefix =
    "  \xbd\xbb\xbb\xbb\xce\xc4\xbc\xfe\xd0\xb4\xc8\xeb\xca\xa7\xb0\xdc: ";
// "  订单修改未写入数据库: " then the request without its digest
inline constexpr std::string_view kOrderChangeLostPrefix =
    "  \xb6\xa9\xb5\xa5\xd0\xde\xb8\xc4\xce\xb4\xd0\xb4\xc8\xeb\xca\xfd\xbe\xdd\xbf\xe2: ";
// "  订单修改待数据库恢复后写入: " then the change kept in the journal
inline constexpr std::string_view kOrderChangeKeptPrefix =
    "  \xb6\xa9\xb5\xa5\xd0\xde\xb8\xc4\xb4\xfd\xca\xfd\xbe\xdd\xbf\xe2\xbb\xd6\xb8\xb4\xba\xf3\xd0\xb4\xc8\xeb: ";
// "  订单修改已补写入数据库: " then the change taken from the journal
inline constexpr std::string_view kOrderChangeReplayedPrefix =
    "  \xb6\xa9\xb5\xa5\xd0\xde\xb8\xc4\xd2\xd1\xb2\xb9\xd0\xb4\xc8\xeb\xca\xfd\xbe\xdd\xbf\xe2: ";
// "  日志文件无法解密, 已另存为 " then where a journal was set aside
inline constexpr std::string_view kJournalDamagedPrefix =
    "  \xc8\xd5\xd6\xbe\xce\xc4\xbc\xfe\xce\xde\xb7\xa8\xbd\xe2\xc3\xdc, \xd2\xd1\xc1\xed\xb4\xe6\xce\xaa ";
// "  服务端数据库不可用，请稍后再试": a login while the link is down
inline constexpr std::string_view kDatabaseUnavailableLog =
    "  \xb7\xfe\xce\xf1\xb6\xcb\xca\xfd\xbe\xdd\xbf\xe2\xb2\xbb\xbf\xc9\xd3\xc3\xa3\xac\xc7\xeb\xc9\xd4\xba\xf3"
    "\xd4\xd9\xca\xd4";

// "  数据库缺少表 ecs_order_action, 订单操作未记入订单历史"
inline constexpr std::string_view kOrderHistoryMissing =
    "  \xca\xfd\xbe\xdd\xbf\xe2\xc8\xb1\xc9\xd9\xb1\xed ecs_order_action, "
    "\xb6\xa9\xb5\xa5\xb2\xd9\xd7\xf7\xce\xb4\xbc\xc7\xc8\xeb\xb6\xa9\xb5\xa5\xc0\xfa\xca\xb7";

// A shipment written as the shop's back office writes one.
// "  数据库账号缺少权限, 发货的这一步未写入: GRANT " then the grant and the table
inline constexpr std::string_view kShipGrantMissingPrefix =
    "  \xca\xfd\xbe\xdd\xbf\xe2\xd5\xcb\xba\xc5\xc8\xb1\xc9\xd9\xc8\xa8\xcf\xde, "
    "\xb7\xa2\xbb\xf5\xb5\xc4\xd5\xe2\xd2\xbb\xb2\xbd\xce\xb4\xd0\xb4\xc8\xeb: GRANT ";
// "  订单已在后台部分分单或含礼包, 只记下了发货, 发货单、库存、积分和红包请在后台完成: " then the order number
inline constexpr std::string_view kShipLeftToBackOfficePrefix =
    "  \xb6\xa9\xb5\xa5\xd2\xd1\xd4\xda\xba\xf3\xcc\xa8\xb2\xbf\xb7\xd6\xb7\xd6\xb5\xa5\xbb\xf2\xba\xac\xc0\xf1\xb0\xfc, "
    "\xd6\xbb\xbc\xc7\xcf\xc2\xc1\xcb\xb7\xa2\xbb\xf5, \xb7\xa2\xbb\xf5\xb5\xa5\xa1\xa2\xbf\xe2\xb4\xe6\xa1\xa2"
    "\xbb\xfd\xb7\xd6\xba\xcd\xba\xec\xb0\xfc\xc7\xeb\xd4\xda\xba\xf3\xcc\xa8\xcd\xea\xb3\xc9: ";
// "  团购订单的积分未发放, 请在后台处理: " then the order number
inline constexpr std::string_view kGroupBuyPointsPrefix =
    "  \xcd\xc5\xb9\xba\xb6\xa9\xb5\xa5\xb5\xc4\xbb\xfd\xb7\xd6\xce\xb4\xb7\xa2\xb7\xc5, "
    "\xc7\xeb\xd4\xda\xba\xf3\xcc\xa8\xb4\xa6\xc0\xed: ";
// "  订单有多张发货单, 只改了订单的快递单号, 发货单请在后台修改: " then the order number
inline constexpr std::string_view kSeveralDeliveriesPrefix =
    "  \xb6\xa9\xb5\xa5\xd3\xd0\xb6\xe0\xd5\xc5\xb7\xa2\xbb\xf5\xb5\xa5, \xd6\xbb\xb8\xc4\xc1\xcb\xb6\xa9\xb5\xa5"
    "\xb5\xc4\xbf\xec\xb5\xdd\xb5\xa5\xba\xc5, \xb7\xa2\xbb\xf5\xb5\xa5\xc7\xeb\xd4\xda\xba\xf3\xcc\xa8\xd0\xde\xb8\xc4: ";
// "  订单已取消或无效，不能发货: " then the change, when no desk can be told any more
inline constexpr std::string_view kShipRefusedLogPrefix =
    "  \xb6\xa9\xb5\xa5\xd2\xd1\xc8\xa1\xcf\xfb\xbb\xf2\xce\xde\xd0\xa7\xa3\xac\xb2\xbb\xc4\xdc\xb7\xa2\xbb\xf5: ";
// The points' account row: "订单 " then the order number and " 赠送的积分"
inline constexpr std::string_view kPointsNotePrefix = "\xb6\xa9\xb5\xa5 ";
inline constexpr std::string_view kPointsNoteSuffix = " \xd4\xf9\xcb\xcd\xb5\xc4\xbb\xfd\xb7\xd6";
// "  新订单未收到通知, 已补发: " then the order number: an order the watcher found
inline constexpr std::string_view kNewOrderFoundPrefix =
    "  \xd0\xc2\xb6\xa9\xb5\xa5\xce\xb4\xca\xd5\xb5\xbd\xcd\xa8\xd6\xaa, \xd2\xd1\xb2\xb9\xb7\xa2: ";
// The hub's own history rows begin with it: "订单台"
inline constexpr std::string_view kDeskNotePrefix = "\xb6\xa9\xb5\xa5\xcc\xa8";

// The notes of the order history rows a desk's change writes.
inline constexpr std::string_view kConfirmNote = "\xb6\xa9\xb5\xa5\xcc\xa8\xc8\xb7\xc8\xcf";  // 订单台确认
inline constexpr std::string_view kShipNote = "\xb6\xa9\xb5\xa5\xcc\xa8\xb7\xa2\xbb\xf5";  // 订单台发货
inline constexpr std::string_view kReceiptNote = "\xb6\xa9\xb5\xa5\xcc\xa8\xc7\xa9\xca\xd5";  // 订单台签收

// Behind a refused login's log line when its answer is held: ", " then the
// seconds and "秒后答复".
inline constexpr std::string_view kAnsweredAfterSuffix = "\xc3\xeb\xba\xf3\xb4\xf0\xb8\xb4";

// Answer texts behind "msg|".
inline constexpr std::string_view kIncomplete = proto::msg::kTextIncomplete;
inline constexpr std::string_view kWrongPassword = proto::msg::kTextWrongPassword;
inline constexpr std::string_view kNoSuchUser = proto::msg::kTextNoSuchUser;
inline constexpr std::string_view kDatabaseUnavailable = kDatabaseUnavailableLog.substr(2);
// "数据库暂不可用，修改已记下，数据库恢复后自动写入": an order change kept in the journal
inline constexpr std::string_view kChangeKept =
    "\xca\xfd\xbe\xdd\xbf\xe2\xd4\xdd\xb2\xbb\xbf\xc9\xd3\xc3\xa3\xac\xd0\xde\xb8\xc4\xd2\xd1\xbc\xc7\xcf\xc2\xa3\xac"
    "\xca\xfd\xbe\xdd\xbf\xe2\xbb\xd6\xb8\xb4\xba\xf3\xd7\xd4\xb6\xaf\xd0\xb4\xc8\xeb";
// "订单修改未能写入数据库，请稍后重做": an order change neither written nor kept
inline constexpr std::string_view kChangeFailed =
    "\xb6\xa9\xb5\xa5\xd0\xde\xb8\xc4\xce\xb4\xc4\xdc\xd0\xb4\xc8\xeb\xca\xfd\xbe\xdd\xbf\xe2\xa3\xac\xc7\xeb\xc9\xd4"
    "\xba\xf3\xd6\xd8\xd7\xf6";
// "订单已取消或无效，不能发货": a shipment of an order cancelled, invalid or returned
inline constexpr std::string_view kShipRefused = kShipRefusedLogPrefix.substr(2, kShipRefusedLogPrefix.size() - 4);

// Stand-ins for empty fields of a new-order row.
inline constexpr std::string_view kNotShipped = proto::msg::kTextNotShipped;
inline constexpr std::string_view kNone = proto::msg::kTextNone;

// The full-width bar that replaces "|" inside a field or chat text.
inline constexpr std::string_view kFullWidthBar = "\xa3\xfc";  // "｜"

}  // namespace hub::text

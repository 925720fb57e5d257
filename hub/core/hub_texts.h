#pragma once
// The hub's own texts (log lines, answers), written here as they read and
// kept as the GBK bytes they travel as: each converted once, at start-up,
// through platform/gbk (hub_texts_test checks that each converts exactly).
#include <deque>
#include <string>
#include <string_view>

#include "protocol/messages.h"

namespace hub::text {

// The GBK bytes of `utf8`, converted on the first call and kept for the
// program's life; the hub's constants below are all made through it.
const std::string& gbk(std::string_view utf8);

// Every text converted so far: as written, as converted, and whether
// nothing had to be replaced.
struct Converted {
  std::string_view utf8;
  std::string gbk;
  bool exact;
};
const std::deque<Converted>& converted();

// Log lines, written behind the time stamp.
inline const std::string& kDbConnected = gbk("  数据库连接成功");
inline const std::string& kDbFailed = gbk("  数据库连接失败,20秒后重新连接");
inline const std::string& kLoginPiecesClosed = gbk("  验证失败,已断开");
inline const std::string& kLoginDigestClosed = gbk("  数据不完整,已断开");
inline const std::string& kWrongPasswordLog = gbk("  密码错误");
inline const std::string& kNoSuchUserLog = gbk("  无此用户");
inline const std::string& kLoggedInSuffix = gbk("  登陆成功");
inline const std::string& kLeftSuffix = gbk("  离开");
inline const std::string& kIncompleteLog = gbk("  数据不完整");
inline const std::string& kNewOrderPrefix = gbk("新订单：");
inline const std::string& kInvoiceNameMissing = gbk("  数据库缺少字段 invoice_name, 请运行 add_invoice_name.sql");
// Followed by the sender's address, the order number, the sender and the
// text's length, the saved copy's path, the newest stranger's address.
inline const std::string& kNoticeRefusedPrefix = gbk("  拒绝新订单通知: ");
inline const std::string& kNewOrderUndeliveredPrefix = gbk("  新订单未送达, 重新投递: ");
inline const std::string& kChatTooLongPrefix = gbk("  聊天内容过长, 未转发: ");
inline const std::string& kBacklogDamagedPrefix = gbk("  新订单备份文件无法解密, 已另存为 ");
inline const std::string& kStrangersClosedPrefix = gbk("  未登录连接过多, 已关闭最早的连接: ");

// Followed by the file's path and the reason; the request without its
// digest; the change kept or taken from the journal; where a journal went.
inline const std::string& kExchangeWriteFailedPrefix = gbk("  交换文件写入失败: ");
inline const std::string& kOrderChangeLostPrefix = gbk("  订单修改未写入数据库: ");
inline const std::string& kOrderChangeKeptPrefix = gbk("  订单修改待数据库恢复后写入: ");
inline const std::string& kOrderChangeReplayedPrefix = gbk("  订单修改已补写入数据库: ");
inline const std::string& kJournalDamagedPrefix = gbk("  日志文件无法解密, 已另存为 ");
// A login while the link is down.
inline const std::string& kDatabaseUnavailableLog = gbk("  服务端数据库不可用，请稍后再试");

inline const std::string& kOrderHistoryMissing = gbk("  数据库缺少表 ecs_order_action, 订单操作未记入订单历史");

// The notes of the order history rows a desk's change writes.
inline const std::string& kConfirmNote = gbk("订单台确认");
inline const std::string& kShipNote = gbk("订单台发货");
inline const std::string& kReceiptNote = gbk("订单台签收");

// Behind a refused login's log line when its answer is held: ", " then the
// seconds and "秒后答复".
inline const std::string& kAnsweredAfterSuffix = gbk("秒后答复");
// A login whose check's turn is too far off (its name guessed from its address).
inline const std::string& kTooManyTriesLog = gbk("  登录失败次数过多, 未检查");
inline const std::string& kTooManyTriesPrefix = gbk("登录失败次数过多，请");
inline const std::string& kTooManyTriesSuffix = gbk("秒后再试");

// Answer texts behind "msg|".
inline constexpr std::string_view kIncomplete = proto::msg::kTextIncomplete;
inline constexpr std::string_view kWrongPassword = proto::msg::kTextWrongPassword;
inline constexpr std::string_view kNoSuchUser = proto::msg::kTextNoSuchUser;
inline const std::string& kDatabaseUnavailable = gbk("服务端数据库不可用，请稍后再试");
// An order change kept in the journal; one neither written nor kept.
inline const std::string& kChangeKept = gbk("数据库暂不可用，修改已记下，数据库恢复后自动写入");
inline const std::string& kChangeFailed = gbk("订单修改未能写入数据库，请稍后重做");
// A desk with too many requests unanswered.
inline const std::string& kTooManyRequests = gbk("请求过多，请稍后再试");

// Stand-ins for empty fields of a new-order row.
inline constexpr std::string_view kNotShipped = proto::msg::kTextNotShipped;
inline constexpr std::string_view kNone = proto::msg::kTextNone;

// The full-width bar that replaces "|" inside a field or chat text.
inline const std::string& kFullWidthBar = gbk("｜");

// Followed by the replica's error; the certificate's fingerprint (at every
// start); the certificate's path (at the first start); why TLS is off.
inline const std::string& kReplicaDownPrefix = gbk("  只读库不可用, 改用主库: ");
inline const std::string& kTlsFingerprintPrefix = gbk("  TLS 证书 SHA-256 指纹: ");
inline const std::string& kTlsCertificateMadePrefix = gbk("  已生成 TLS 证书: ");
inline const std::string& kTlsUnavailablePrefix = gbk("  TLS 证书不可用, TLS 端口未开: ");

// A shipment written as the shop's back office writes one; each prefix is
// followed by the grant and table, or the order number, or the change.
inline const std::string& kShipGrantMissingPrefix = gbk("  数据库账号缺少权限, 发货的这一步未写入: GRANT ");
inline const std::string& kShipLeftToBackOfficePrefix =
    gbk("  订单已在后台部分分单或含礼包, 只记下了发货, 发货单、库存、积分和红包请在后台完成: ");
inline const std::string& kGroupBuyPointsPrefix = gbk("  团购订单的积分未发放, 请在后台处理: ");
inline const std::string& kSeveralDeliveriesPrefix = gbk("  订单有多张发货单, 只改了订单的快递单号, 发货单请在后台修改: ");
inline const std::string& kShipRefusedLogPrefix = gbk("  订单已取消或无效，不能发货: ");
// A shipment of an order cancelled, invalid or returned, behind "msg|".
inline const std::string& kShipRefused = gbk("订单已取消或无效，不能发货");
// The points' account row: the prefix, the order number, the suffix.
inline const std::string& kPointsNotePrefix = gbk("订单 ");
inline const std::string& kPointsNoteSuffix = gbk(" 赠送的积分");
// An order the shop watcher found without its notice, then its number.
inline const std::string& kNewOrderFoundPrefix = gbk("  新订单未收到通知, 已补发: ");
// The hub's own history rows begin with it.
inline const std::string& kDeskNotePrefix = gbk("订单台");

}  // namespace hub::text

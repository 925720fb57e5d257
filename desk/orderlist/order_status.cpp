#include "desk/orderlist/order_status.h"

#include <array>
#include <charconv>
#include <iterator>

namespace desk {
namespace {

struct StatusWordEntry {
  StatusKind kind;
  int code;
  const char16_t* word;
};

// Every code ECSHOP 2.7.3 writes. "确认" and "已签收" are the desk's own
// words for 1 and 2 (the detail's buttons go by them); the others are the
// back office's.
constexpr StatusWordEntry kStatusWords[] = {
    {StatusKind::Order, kOrderUnconfirmed, u"未确认"},
    {StatusKind::Order, kOrderConfirmed, u"确认"},
    {StatusKind::Order, kOrderCancelled, u"已取消"},
    {StatusKind::Order, kOrderInvalid, u"无效"},
    {StatusKind::Order, kOrderReturned, u"退货"},
    {StatusKind::Order, kOrderSplit, u"已分单"},
    {StatusKind::Order, kOrderPartlySplit, u"部分分单"},
    {StatusKind::Shipping, kNotShipped, u"未发货"},
    {StatusKind::Shipping, kShipped, u"已发货"},
    {StatusKind::Shipping, kSignedFor, u"已签收"},
    {StatusKind::Shipping, kPreparing, u"配货中"},
    {StatusKind::Shipping, kPartlyShipped, u"部分发货"},
    {StatusKind::Shipping, kShipping, u"发货中"},
    {StatusKind::Pay, kUnpaid, u"未付款"},
    {StatusKind::Pay, kPaying, u"付款中"},
    {StatusKind::Pay, kPaid, u"已付款"},
};

}  // namespace

QString statusWord(StatusKind kind, int code) {
  // Made once: every painted row asks for three words.
  static const std::array<QString, std::size(kStatusWords)> words = [] {
    std::array<QString, std::size(kStatusWords)> made;
    for (std::size_t i = 0; i < made.size(); ++i) made[i] = QString::fromUtf16(kStatusWords[i].word);
    return made;
  }();
  for (std::size_t i = 0; i < words.size(); ++i)
    if (kStatusWords[i].kind == kind && kStatusWords[i].code == code) return words[i];
  return {};
}

QString statusLine(int orderCode, int payCode, int shippingCode) {
  QString line;
  for (const QString& word : {statusWord(StatusKind::Order, orderCode), statusWord(StatusKind::Pay, payCode),
                              statusWord(StatusKind::Shipping, shippingCode)}) {
    if (word.isEmpty()) continue;
    if (!line.isEmpty()) line += u'-';
    line += word;
  }
  return line;
}

int statusCode(std::string_view text) {
  int code = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), code);
  if (ec != std::errc() || end != text.data() + text.size() || code < 0) return kUnknownStatus;
  if (text.size() > 1 && text[0] == '0') return kUnknownStatus;  // "01"
  return code;
}

}  // namespace desk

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

// Codes not listed show nothing.
constexpr StatusWordEntry kStatusWords[] = {
    {StatusKind::Order, kOrderUnconfirmed, u"未确认"}, {StatusKind::Order, kOrderConfirmed, u"确认"},
    {StatusKind::Order, kOrderSplit, u"已分单"},       {StatusKind::Shipping, kNotShipped, u"未发货"},
    {StatusKind::Shipping, kShipped, u"已发货"},       {StatusKind::Shipping, kSignedFor, u"已签收"},
    {StatusKind::Shipping, kShipping, u"发货中"},      {StatusKind::Pay, kUnpaid, u"未付款"},
    {StatusKind::Pay, kPaid, u"已付款"},
};

}  // namespace

QString statusWord(StatusKind kind, int code, RowSource source) {
  if (kind == StatusKind::Shipping && code == kShipping && source == RowSource::LiveNewOrder) return {};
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

int statusCode(std::string_view text) {
  int code = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), code);
  if (ec != std::errc() || end != text.data() + text.size() || code < 0) return kUnknownStatus;
  if (text.size() > 1 && text[0] == '0') return kUnknownStatus;  // "01"
  return code;
}

}  // namespace desk

#include "desk/orders/courier_guess.h"

#include <QRegularExpression>
#include <vector>

#include "desk/orders/courier_code_table.h"

namespace desk {

namespace {

struct NumberShape {
  const char* pattern;
  const char16_t* courier;
};
// Only shapes that belong to one courier.
constexpr NumberShape kShapes[] = {
    {"^SF\\d{12,13}$", u"顺丰速运"},
    {"^YT\\d{13}$", u"圆通速递"},
    {"^[A-Z]{2}\\d{9}CN$", u"EMS快递"},
    {"^7[3568]\\d{12}$", u"中通快递"},
    {"^77\\d{12}$", u"申通快递"},
};

// How ECSHOP's shipping plugins and couriers' sheets name the couriers our
// list spells otherwise.
struct Alias {
  const char16_t* written;
  const char16_t* courier;
};
constexpr Alias kAliases[] = {
    {u"中通速递", u"中通快递"},  {u"中通", u"中通快递"},       {u"圆通快递", u"圆通速递"},
    {u"圆通", u"圆通速递"},      {u"申通", u"申通快递"},       {u"韵达快递", u"韵达快运"},
    {u"韵达", u"韵达快运"},      {u"顺丰快递", u"顺丰速运"},   {u"顺丰", u"顺丰速运"},
    {u"EMS 国内邮政特快专递", u"EMS快递"}, {u"EMS", u"EMS快递"}, {u"汇通快递", u"汇通快运"},
};

}  // namespace

QString courierOfNumber(const QString& trackingNumber) {
  static const std::vector<QRegularExpression> compiled = [] {
    std::vector<QRegularExpression> v;
    for (const NumberShape& s : kShapes) v.emplace_back(QString::fromLatin1(s.pattern));
    return v;
  }();
  const QString n = trackingNumber.trimmed().toUpper();
  for (std::size_t i = 0; i < compiled.size(); ++i)
    if (compiled[i].match(n).hasMatch()) return QString::fromUtf16(kShapes[i].courier);
  return {};
}

QString knownCourierName(const QString& name) {
  const QString n = name.trimmed();
  if (!courierCode(n).isEmpty()) return n;
  for (const Alias& a : kAliases)
    if (n.compare(QString::fromUtf16(a.written), Qt::CaseInsensitive) == 0) return QString::fromUtf16(a.courier);
  return {};
}

}  // namespace desk

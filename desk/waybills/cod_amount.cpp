#include "desk/waybills/cod_amount.h"

#include <array>
#include <cmath>
#include <string>

#include "protocol/gbk_text.h"

namespace desk {

namespace {

constexpr std::array<char16_t, 10> kNumerals = {u'零', u'壹', u'贰', u'叁', u'肆',
                                                u'伍', u'陆', u'柒', u'捌', u'玖'};

QString numeralOf(char byte) {
  const int d = (byte >= '0' && byte <= '9') ? byte - '0' : 0;
  return QString(QChar(kNumerals[static_cast<std::size_t>(d)]));
}

}  // namespace

double roundToWholeYuan(double total) {
  if (!std::isfinite(total)) return 0;
  const double magnitude = std::fabs(total) + 1e-12;
  double whole = std::floor(magnitude);
  if (magnitude - whole >= 0.5) whole += 1;
  return std::signbit(total) ? -whole : whole;
}

QString codAmountText(std::string_view gbkTotal) {
  const double rounded = roundToWholeYuan(proto::parseAmount(gbkTotal));
  if (rounded == 0) return QStringLiteral("0");  // no "-0"
  return QString::number(rounded, 'f', 0);
}

CodDigits codDigits(std::string_view gbkAmount) {
  std::string p(gbkAmount);
  if (p.size() < 5) p.insert(0, 5 - p.size(), '0');
  CodDigits d;
  d.yuan = numeralOf(p.back());
  d.shi = numeralOf(p[3]);
  d.bai = numeralOf(p[2]);
  d.qian = numeralOf(p[1]);
  d.wan = numeralOf(p[0]);
  d.jiao = numeralOf('0');
  return d;
}

}  // namespace desk

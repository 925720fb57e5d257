#include "desk/waybills/cod_amount.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace desk {
namespace {

struct RoundCase {
  double total;
  double expected;
};

TEST(RoundToWholeYuan, HalvesAwayFromZeroWithNudge) {
  const RoundCase cases[] = {
      {123.5, 124},  {123.49, 123},  {0, 0},        {0.5, 1},
      {-0.5, -1},    {-123.5, -124}, {-123.49, -123}, {2.5, 3},
      {99999.4, 99999},
      // the 1e-12 nudge lifts a fraction just under one half
      {0.4999999999995, 1}, {0.499999999998, 0},
      {1e20, 1e20},
  };
  for (const RoundCase& c : cases) EXPECT_EQ(roundToWholeYuan(c.total), c.expected) << c.total;
}

TEST(RoundToWholeYuan, NonFiniteCountsAsZero) {
  EXPECT_EQ(roundToWholeYuan(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(roundToWholeYuan(std::numeric_limits<double>::infinity()), 0);
}

TEST(CodAmountText, FromTheTotalCaption) {
  const std::pair<const char*, const char*> cases[] = {
      {"123.5", "124"}, {"123.49", "123"}, {"110", "110"}, {"", "0"},
      {"abc", "0"},     {"-0.2", "0"},     {"-7.5", "-8"},  {"37.5元", "38"},
      {"100000000000000000000", "100000000000000000000"},
  };
  for (const auto& [total, text] : cases) EXPECT_EQ(codAmountText(total), QString(text)) << total;
}

struct DigitsCase {
  const char* amount;
  const char* wanToJiao;  // 万 千 百 拾 元 角
};

TEST(CodDigits, ByteByByte) {
  const DigitsCase cases[] = {
      {"", "零零零零零零"},
      {"8", "零零零零捌零"},
      {"124", "零零壹贰肆零"},
      {"99999", "玖玖玖玖玖零"},
      {"12345", "壹贰叁肆伍零"},
      // six bytes: not shortened, the fifth byte is shown nowhere
      {"123456", "壹贰叁肆陆零"},
      // the point reads as 0
      {"12.5", "零壹贰零伍零"},
      {"-8", "零零零零捌零"},
      {"-124", "零零壹贰肆零"},
      {"ab", "零零零零零零"},
  };
  for (const DigitsCase& c : cases) {
    const CodDigits d = codDigits(c.amount);
    EXPECT_EQ(d.wan + d.qian + d.bai + d.shi + d.yuan + d.jiao, QString::fromUtf8(c.wanToJiao))
        << c.amount;
  }
}

TEST(CodDigits, TwoByteCharacterBytesReadAsZero) {
  // "壹" in GBK is d2 bc: neither byte is a digit.
  const CodDigits d = codDigits("1\xd2\xbc");
  EXPECT_EQ(d.bai, QString::fromUtf8("壹"));
  EXPECT_EQ(d.shi, QString::fromUtf8("零"));
  EXPECT_EQ(d.yuan, QString::fromUtf8("零"));
}

}  // namespace
}  // namespace desk

#include "desk/waybills/address_split.h"

#include <gtest/gtest.h>

#include <string>

#include "desk/core/gbk.h"

namespace desk {
namespace {

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

const std::string kHan = "\xb9\xe3";  // 广 in GBK

struct ByteCase {
  const char* what;
  std::string address;
  std::size_t width;
  std::size_t firstLine;
};

TEST(FirstLineBytes, OddEvenRule) {
  const ByteCase cases[] = {
      {"empty", "", 34, 0},
      {"20 ASCII bytes fit", std::string(20, 'a'), 34, 20},
      {"19 bytes ending in ASCII fit", "a" + repeat(kHan, 9), 34, 19},
      {"exactly the width", repeat(kHan, 17), 34, 34},
      {"40 bytes of two-byte characters", repeat(kHan, 20), 34, 34},
      {"34th byte opens a character", "1" + repeat(kHan, 20), 34, 33},
      {"two ASCII then two-byte", "12" + repeat(kHan, 20), 34, 34},
      {"all ASCII", std::string(50, '7'), 30, 30},
      {"0x80 is a one-byte character", "\x80" + repeat(kHan, 20), 38, 37},
      {"EMS width", "1" + repeat(kHan, 25), 38, 37},
  };
  for (const ByteCase& c : cases)
    EXPECT_EQ(firstLineBytes(c.address, c.width), c.firstLine) << c.what;
}

TEST(SplitAddress, LinesKeepTheDisplayedText) {
  const QString forty = fromGbk(repeat(kHan, 20));
  AddressLines lines = splitAddress(forty, 34);
  EXPECT_EQ(lines.first, forty.left(17));
  EXPECT_EQ(lines.second, forty.mid(17));
  EXPECT_EQ(toGbk(lines.second).size(), 6u);

  const QString digitFirst = QStringLiteral("1") + forty;
  lines = splitAddress(digitFirst, 34);
  EXPECT_EQ(toGbk(lines.first).size(), 33u);
  EXPECT_EQ(lines.first + lines.second, digitFirst);

  const QString shortOne = QString::fromUtf8("广州市天河区12号");
  lines = splitAddress(shortOne, 34);
  EXPECT_EQ(lines.first, shortOne);
  EXPECT_TRUE(lines.second.isEmpty());
}

TEST(SplitAddress, CharactersOutsideGbkSurvive) {
  // An emoji has no GBK form; it must still print, on whichever line.
  const QString address = QString::fromUtf8("广州市😀天河区体育西路一百二十三号大院四栋五楼");
  const AddressLines lines = splitAddress(address, 34);
  EXPECT_EQ(lines.first + lines.second, address);
  EXPECT_FALSE(lines.first.endsWith(QChar(0xD83D)));
}

}  // namespace
}  // namespace desk

namespace desk {
namespace {

// Addresses that used to wrap inside a number or a word on the paper forms,
// each at its courier's width: the first line ends before the run or word.
TEST(SplitAddress, NeverBreaksANumberOrAWord) {
  const struct {
    const char* address;
    std::size_t width;
    const char* first;
  } cases[] = {
      {"浦东新区张江镇3号东方明珠小区25号院3栋", 30, "浦东新区张江镇3号东方明珠小区"},   // was "…小区2 / 5号院"
      {"广州市天河区体育西路东方花园2栋5单元2509室", 38, "广州市天河区体育西路东方花园2栋5单元"},  // was "…25 / 09室"
      {"北京市朝阳区建国路八十八号现代城单元楼", 34, "北京市朝阳区建国路八十八号现代城"},  // was "单 / 元"
      {"深圳市南山区科技园A座1201室", 30, "深圳市南山区科技园A座1201室"},          // fits
      {"12345678901234567890123456789012345678", 34, "1234567890123456789012345678901234"},  // one run fills the line
  };
  for (const auto& c : cases) {
    const QString address = QString::fromUtf8(c.address);
    const AddressLines lines = splitAddress(address, c.width);
    EXPECT_EQ(lines.first, QString::fromUtf8(c.first)) << c.address;
    EXPECT_EQ(lines.first + lines.second, address);
    EXPECT_LE(toGbk(lines.first).size(), c.width);
  }
}

}  // namespace
}  // namespace desk

// The one GBK converter: texts go there and back unchanged, and bytes that
// are no GBK character are replaced in one way, in every thread.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/gbk.h"

namespace {

TEST(Gbk, TextsGoThereAndBackUnchanged) {
  // "｜" and "億" (a trail byte equal to "|"), the euro sign, a full-width space.
  const std::string utf8 = "订单｜億 € 　abc 123";
  bool exact = false;
  const std::string gbk = platform::utf8ToGbk(utf8, &exact);
  EXPECT_TRUE(exact);
  EXPECT_NE(gbk.find("\xa3\xfc"), std::string::npos);
  EXPECT_NE(gbk.find("\x83\x7c"), std::string::npos);
  EXPECT_NE(gbk.find('\x80'), std::string::npos);
  EXPECT_EQ(platform::gbkToUtf8(gbk, &exact), utf8);
  EXPECT_TRUE(exact);
  EXPECT_EQ(platform::utf16ToGbk(platform::gbkToUtf16(gbk)), gbk);
  EXPECT_EQ(platform::gbkToUtf8(""), "");
}

struct Decoding {
  const char* name;
  std::string gbk;
  std::u16string text;
  bool exact;
};

TEST(Gbk, BytesThatAreNoCharacterBecomeOneReplacementEach) {
  const std::vector<Decoding> cases = {
      {"lead byte before a byte that cannot trail", "\x81 x", u"\uFFFD x", false},
      {"lead byte before DEL", "\x81\x7f", u"\uFFFD\x7f", false},
      {"lead byte cut off at the end", "a\xc7", u"a\uFFFD", false},
      {"lone lead byte", "\x81", u"\uFFFD", false},
      {"after a whole character", "\xc7\xc7\xc7", u"\u4E54\uFFFD", false},
      {"four-byte GB18030 form is no GBK", "\x81\x30\x81\x30", u"\uFFFD0\uFFFD0", false},
      {"0x80 is the euro sign", "\x80", u"\u20AC", true},
      {"0xFF maps into the private use area", "a\xff" "b", u"a\uF8F5b", true},
      {"user-defined area", "\xaa\xa1", u"\uE000", true},
      {"a zero byte is a character", std::string("a\0b", 3), std::u16string(u"a\0b", 3), true},
  };
  for (const Decoding& c : cases) {
    bool exact = !c.exact;
    EXPECT_EQ(platform::gbkToUtf16(c.gbk, &exact), c.text) << c.name;
    EXPECT_EQ(exact, c.exact) << c.name;
  }
}

TEST(Gbk, CharactersGbkLacksBecomeAQuestionMark) {
  bool exact = true;
  EXPECT_EQ(platform::utf8ToGbk("a\xF0\x9F\x98\x80" "b", &exact), "a?b");  // outside the BMP
  EXPECT_FALSE(exact);
  EXPECT_EQ(platform::utf16ToGbk(std::u16string(u"a") + char16_t(0xD800) + u"b", &exact), "a?b");  // lone surrogate
  EXPECT_FALSE(exact);
  EXPECT_EQ(platform::utf8ToGbk("a\xff" "b", &exact), "a?b");  // no UTF-8
  EXPECT_FALSE(exact);
}

TEST(Gbk, ThreadsConvertAtTheSameTime) {
  const std::string gbk = platform::utf8ToGbk("上海市浦东新区世纪大道100号");
  std::vector<std::thread> threads;
  std::vector<int> wrong(8, 0);
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i)
        if (platform::gbkToUtf8(gbk + "\xc7") != "上海市浦东新区世纪大道100号\xEF\xBF\xBD") ++wrong[t];
    });
  for (std::thread& t : threads) t.join();
  for (int w : wrong) EXPECT_EQ(w, 0);
}

}  // namespace

#include "protocol/digest.h"
#include "protocol/hex_text.h"

#include <gtest/gtest.h>

namespace {

TEST(Md5Hex, Rfc1321Vectors) {
  const struct {
    std::string in;
    const char* hex;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
      {std::string("a\0b", 3), "70350f6027bce3713f6b76473084309b"},
  };
  for (const auto& c : cases) EXPECT_EQ(proto::md5Hex(c.in), c.hex) << c.in;
}

}  // namespace

TEST(HexText, RoundTripsEveryByteAndRefusesWhatIsNoHex) {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  const std::string hex = proto::toHex(bytes);
  EXPECT_EQ(hex.substr(0, 8), "00010203");
  EXPECT_EQ(hex.substr(hex.size() - 4), "feff");
  EXPECT_EQ(proto::fromHex(hex).value_or("<refused>"), bytes);
  for (const char* bad : {"0", "0g", "-1", " 1", "abc"}) EXPECT_FALSE(proto::fromHex(bad)) << bad;
  EXPECT_EQ(proto::fromHex("").value_or("<refused>"), "");
}

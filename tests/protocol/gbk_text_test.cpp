#include "protocol/gbk_text.h"

#include <gtest/gtest.h>

#include "tests/protocol/test_bytes.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string_view>

using namespace proto;

namespace {

using prototest::kYi;

using Pieces = std::vector<std::string>;

TEST(SplitText, Rules) {
  const struct {
    std::string text;
    Pieces pieces;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"|", {""}},
      {"||", {"", ""}},
      {"a|b", {"a", "b"}},
      {"a|b|", {"a", "b"}},
      {"a||b", {"a", "", "b"}},
      {"|a", {"", "a"}},
      {"a||", {"a", ""}},
      {"recordonline|a|b|c|", {"recordonline", "a", "b", "c"}},
      {kYi, {kYi}},
      {"x" + kYi + "|y", {"x" + kYi, "y"}},
      {kYi + kYi + "|" + kYi, {kYi + kYi, kYi}},
      {"a|" + kYi + "|", {"a", kYi}},
      // A lone lead byte at the end stays in its piece.
      {"a|\x83", {"a", "\x83"}},
      // A broken lead byte in front of a byte below 0x40 does not hide it.
      {"\x83\x0d|b", {"\x83\x0d", "b"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(splitText(c.text), c.pieces);
  }
  EXPECT_EQ(splitText("a,b,,", ','), (Pieces{"a", "b", ""}));
}

TEST(SplitText, RowsAtCrLf) {
  const struct {
    std::string text;
    Pieces rows;
  } cases[] = {
      {"", {}},
      {"a\r\n", {"a"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\rb\nc\r\n", {"a\rb\nc"}},
      {"a|b\r\nc|d", {"a|b", "c|d"}},
      {kYi + "\r\n" + kYi + "\r\n", {kYi, kYi}},
      // "\x83\r" is no character: the broken lead byte does not eat the row end.
      {"a\x83\r\nb", {"a\x83", "b"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(splitRows(c.text), c.rows);
  }
}

// The splitting rules one character at a time, as the splitters applied
// them before they searched: the byte-searching splitters must cut exactly
// here.
Pieces referenceSplit(std::string_view text, std::string_view sep) {
  Pieces pieces;
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text.compare(i, sep.size(), sep) == 0) {
      pieces.emplace_back(text.substr(start, i - start));
      i += sep.size();
      start = i;
    } else {
      i += charLength(text, i);
    }
  }
  if (start < text.size()) pieces.emplace_back(text.substr(start));
  return pieces;
}

void expectSameAsReference(const std::string& text) {
  SCOPED_TRACE(prototest::hex(text));
  EXPECT_EQ(splitText(text), referenceSplit(text, "|"));
  EXPECT_EQ(splitRows(text), referenceSplit(text, "\r\n"));
  for (const char sep : {',', '@', '\r', '\x83'}) EXPECT_EQ(splitText(text, sep), referenceSplit(text, {&sep, 1}));
}

TEST(SplitText, SearchingCutsWhereTheCharacterWalkCut) {
  const std::string tricky[] = {
      "\x83",                       // lead byte at the very end
      "a|\x83",                     // ... after a separator
      "\x83|",                      // a lead byte and a real separator after it
      "\x83\x7c|",                  // 0x7C as trail byte, then a separator
      "|" + kYi + "||" + kYi,         // empty fields around trail bytes 0x7C
      kYi + kYi + kYi,               // only trail bytes that look like separators
      "\x80\x7c|\xff\x7c|\xfe\x40", // the edges of the lead and trail ranges
      "\x83\x3f|\x83\x40|",          // just below and at the lowest trail byte
      "\r",                          // "\r" alone
      "\n",                          // "\n" alone
      "a\rb|c\nd\r\n",               // both alone inside a row
      "\r\r\n\n\r\n",               // "\r" before a row end, "\n" after one
      "\x83\r\n\x83\n\r|",          // a broken lead byte before control bytes
      "\r\n\r\n",                    // empty rows
      "a|b\r\n|\r\n\x83",            // lead byte at the end of the last row
  };
  for (const auto& text : tricky) expectSameAsReference(text);

  // Every text of up to six bytes over bytes that play a part in the rules.
  const std::string alphabet = {'|', '\r', '\n', 'a', ',', '\x83', '\x7c', '\x3f', '\x40', '\xff'};
  std::vector<std::string> texts{""};
  for (int length = 1; length <= 6; ++length) {
    std::vector<std::string> longer;
    for (const auto& t : texts)
      for (char b : alphabet) longer.push_back(t + b);
    for (const auto& t : longer) {
      ASSERT_EQ(splitText(t), referenceSplit(t, "|")) << prototest::hex(t);
      ASSERT_EQ(splitRows(t), referenceSplit(t, "\r\n")) << prototest::hex(t);
    }
    texts = std::move(longer);
  }
}

TEST(SplitText, ViewsStopWhenAsked) {
  std::vector<std::string_view> seen;
  const std::string text = "a|" + kYi + "|c|d";
  forEachPiece(text, '|', [&](std::string_view piece) {
    seen.push_back(piece);
    return seen.size() < 2;
  });
  EXPECT_EQ(seen, (std::vector<std::string_view>{"a", kYi}));
  EXPECT_EQ(seen[1].data(), text.data() + 2);  // a view into the text, no copy
  seen.clear();
  forEachRow(std::string_view("r1\r\nr2\r\nr3"), [&](std::string_view row) {
    seen.push_back(row);
    return false;
  });
  EXPECT_EQ(seen, (std::vector<std::string_view>{"r1"}));
}

TEST(TextRules, JoinIsTheInverseOfSplit) {
  const Pieces pieces{"qrorder", "1024", "", kYi};
  EXPECT_EQ(joinPieces(pieces, 0, 4), "qrorder|1024||" + kYi);
  EXPECT_EQ(joinPieces(pieces, 1, 2), "1024|");
  EXPECT_EQ(joinPieces(pieces, 3, 10), kYi);
  EXPECT_EQ(joinPieces(pieces, 0, 0), "");
}

TEST(TextRules, TokensAndRemoval) {
  EXPECT_TRUE(hasToken("msg|x", "msg|"));
  EXPECT_FALSE(hasToken("msg", "msg|"));
  EXPECT_FALSE(hasToken("MSG|x", "msg|"));
  EXPECT_FALSE(hasToken(" msg|x", "msg|"));

  const struct {
    std::string text, token, result;
  } cases[] = {
      {"msg|a", "msg|", "a"},
      {"msg|amsg|b", "msg|", "ab"},
      {"msg|", "msg|", ""},
      {"abc", "msg|", "abc"},
      {"mmsg|sg|", "msg|", "msg|"},  // one pass, no second round
      {"chat|[1]|a|chat|b", "chat|", "[1]|a|b"},
      // "\xb5" "msg|" is the character b56d followed by "sg|": not a token.
      {"\xb5msg|x", "msg|", "\xb5msg|x"},
      {kYi + "|a", "|", kYi + "a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(removeAll(c.text, c.token), c.result);
  }
}

TEST(TextRules, TextFromBytesStopsAtZero) {
  EXPECT_EQ(textFromBytes(std::string("ab\0cd", 5)), "ab");
  EXPECT_EQ(textFromBytes("abc"), "abc");
  EXPECT_EQ(textFromBytes(std::string("\0x", 2)), "");
}

// Switches LC_NUMERIC to a locale whose decimal point is ",", as a Qt
// program takes it from the environment; builds one with localedef when the
// machine has none. False when that cannot be done.
bool useDecimalCommaLocale(std::string& builtDir) {
  auto comma = [] { return std::string_view(std::localeconv()->decimal_point) == ","; };
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8"})
    if (std::setlocale(LC_NUMERIC, name) && comma()) return true;
  char dir[] = "/tmp/od-locale-XXXXXX";
  if (!mkdtemp(dir)) return false;
  builtDir = dir;
  const std::string build = "localedef -i de_DE -f UTF-8 " + builtDir + "/de_DE.UTF-8 >/dev/null 2>&1";
  if (std::system(build.c_str()) == -1) return false;
  setenv("LOCPATH", dir, 1);
  return std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && comma();
}

TEST(Amounts, FormatLikePrintfG13InTheCLocale) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {128.0, "128"},      {99.9, "99.9"},   {0.0, "0"},         {0.1 + 0.2, "0.3"}, {-12.5, "-12.5"},
      {1234567890123.0, "1234567890123"}, {12345678901234.0, "1.234567890123e+13"}, {0.0001, "0.0001"},
      {0.00001, "1e-05"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatAmount(c.value), c.text) << c.value;
  // The same bytes whatever the process locale: the wire has one decimal point.
  std::string builtDir;
  const bool comma = useDecimalCommaLocale(builtDir);
  if (comma)
    for (const auto& c : cases) EXPECT_EQ(formatAmount(c.value), c.text) << c.value << " (decimal-comma locale)";
  std::setlocale(LC_NUMERIC, "C");
  unsetenv("LOCPATH");
  if (!builtDir.empty()) std::filesystem::remove_all(builtDir);
  if (!comma) GTEST_SKIP() << "no decimal-comma locale on this machine";
}

TEST(Amounts, ParseTheLeadingDecimalNumber) {
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {"128", 128},      {"99.9", 99.9},   {"  12.5元", 12.5}, {"-3", -3},      {"+4.5", 4.5},
      {".5", 0.5},       {"5.", 5},        {"1e3", 1000},      {"1e", 1},       {"2E+2x", 200},
      {"", 0},           {"abc", 0},       {"-", 0},           {".", 0},        {"-.e1", 0},
      {"inf", 0},        {"nan", 0},       {"infinity", 0},    {"0x1p3", 0},    {"0x10", 0},
      {"1e999", 0},      {"1e-999", 0},    {"-0", 0},          {"12,5", 12},    {"\xa3\xb1", 0},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(parseAmount(c.text), c.value) << c.text;
  EXPECT_FALSE(std::signbit(parseAmount("-0")));
}

TEST(Amounts, FormattedAmountsReadBack) {
  for (double v : {0.0, 0.01, 99.9, 128.0, 1999.99, 123456.78, -5.25}) EXPECT_DOUBLE_EQ(parseAmount(formatAmount(v)), v);
}

TEST(Integers, StrictDecimal) {
  EXPECT_EQ(parseInteger("1024"), 1024);
  EXPECT_EQ(parseInteger("-1"), -1);
  EXPECT_EQ(parseInteger("0"), 0);
  EXPECT_EQ(parseInteger("9223372036854775807"), INT64_MAX);
  for (const char* bad : {"", "+1", " 1", "1 ", "1a", "0x10", "9223372036854775808", "1.5", "-", "1 OR 1=1"})
    EXPECT_FALSE(parseInteger(bad).has_value()) << bad;
  EXPECT_EQ(formatInteger(-1), "-1");
}

}  // namespace

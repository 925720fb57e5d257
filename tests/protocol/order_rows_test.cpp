/*
 * Checks how orders and goods lines become "|"-separated rows, and how rows become an enciphered
 * exchange file. toRow joins the fields by position and parse accepts only the exact number of
 * them, so a field must pass through sanitizeField first if it may hold a bar. encodeExchangeFile
 * then ends every row with CR LF and enciphers the whole, and decodeExchangeFile returns no rows
 * when the bytes do not decipher.
 */
#include "protocol/order_rows.h"

#include <gtest/gtest.h>

#include "tests/protocol/test_bytes.h"

#include "protocol/payload_cipher.h"

using namespace proto;

namespace {

using prototest::kYi;


// The values stand in the order of OrderField, and the loop reads kFieldCount of them, so a new
// field needs a value here at its own position. The empty phone and the address ending in 0x7C are
// there on purpose, as tests below look for them.
OrderSummary sampleOrder() {
  OrderSummary o;
  const char* values[] = {"1325523907", "2012010312345", "buyer", "\xd5\xc5\xc8\xfd" /* 张三 */, "",
                          "13800000000", "128", "0", "EMS", "\xbb\xf5\xb5\xbd\xb8\xb6\xbf\xee", "1", "0", "0",
                          "Guangdong", "Shenzhen", "Nanshan", kYi.c_str(), "10", "0", "1024", "", "", "518000",
                          "0", "0"};
  for (std::size_t i = 0; i < OrderSummary::kFieldCount; ++i) o.fields[i] = values[i];
  return o;
}

TEST(OrderSummaryRow, RoundTripKeepsEmptyAndGbkFields) {
  const OrderSummary o = sampleOrder();
  const std::string row = o.toRow();
  EXPECT_NE(row.find("\xd5\xc5\xc8\xfd||138"), std::string::npos);  // empty tel kept
  const auto back = OrderSummary::parse(row);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->fields, o.fields);
  EXPECT_EQ((*back)[OrderField::Tel], "");
  EXPECT_EQ((*back)[OrderField::Address], kYi);
  EXPECT_EQ((*back)[OrderField::OrderId], "1024");
}

TEST(OrderSummaryRow, ExactFieldCount) {
  const std::string row = sampleOrder().toRow();
  EXPECT_FALSE(OrderSummary::parse(row + "|extra").has_value());
  // Without its last field the row has 24 and is refused, not filled up.
  EXPECT_FALSE(OrderSummary::parse(row.substr(0, row.rfind('|'))).has_value());
  EXPECT_FALSE(OrderSummary::parse("").has_value());
  OrderSummary withBar = sampleOrder();
  withBar[OrderField::Address] = "Road 1|2";
  // The bar inside the address splits it in two, which makes 26 fields.
  EXPECT_FALSE(OrderSummary::parse(withBar.toRow()).has_value());
  withBar[OrderField::Address] = sanitizeField("Road 1|2");
  EXPECT_TRUE(OrderSummary::parse(withBar.toRow()).has_value());
}

TEST(GoodsLineRow, RoundTripAndCount) {
  GoodsLine g;
  g.fields = {"SN01", "\xc3\xab\xd2\xc2" /* 毛衣 */, "199", "99.9", "2"};
  const auto back = GoodsLine::parse(g.toRow());
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ((*back)[GoodsField::GoodsPrice], "99.9");
  EXPECT_EQ(back->fields, g.fields);
  EXPECT_FALSE(GoodsLine::parse("a|b|c|d").has_value());
  EXPECT_FALSE(GoodsLine::parse("a|b|c|d|e|f").has_value());
  // An empty first field still counts, so this row has its five.
  EXPECT_TRUE(GoodsLine::parse("|b|c|d|e").has_value());
}

// Both tables are indexed by the enum value and must keep its order. The spellings "pvoinces" and
// "citys" are expected exactly so.
TEST(RowColumns, NamesAndKinds) {
  EXPECT_EQ(kOrderSummaryColumns[static_cast<std::size_t>(OrderField::Provinces)], "pvoinces");
  EXPECT_EQ(kOrderSummaryColumns[static_cast<std::size_t>(OrderField::Cities)], "citys");
  EXPECT_EQ(kOrderSummaryColumns[static_cast<std::size_t>(OrderField::IntegralMoney)], "integral_money");
  EXPECT_EQ(kOrderSummaryColumns[static_cast<std::size_t>(OrderField::OrderId)], "order_id");
  EXPECT_EQ(kOrderSummaryKinds[static_cast<std::size_t>(OrderField::Bonus)], FieldKind::Amount);
  EXPECT_EQ(kOrderSummaryKinds[static_cast<std::size_t>(OrderField::AddTime)], FieldKind::Integer);
  EXPECT_EQ(kGoodsLineColumns[static_cast<std::size_t>(GoodsField::GoodsNumber)], "goods_number");
  EXPECT_EQ(kGoodsLineKinds[static_cast<std::size_t>(GoodsField::MarketPrice)], FieldKind::Amount);
}

// CR and LF each become a space of their own, so "\r\n" gives two. A bar becomes a two-byte
// character, which lengthens the field by one byte, and that character is itself left alone when
// met again.
TEST(SanitizeField, KeepsRowsWhole) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"a|b", "a\xa3\xfc" "b"},
      {"line1\r\nline2", "line1  line2"},
      {"a\nb", "a b"},
      {std::string("a\0b", 3), "a b"},
      {kYi, kYi},               // its trail byte 0x7C is not a bar
      {"x\x83", "x?"},          // a lead byte left without its trail byte
      {"\x83\n", "? "},
      {"\xa3\xfc", "\xa3\xfc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(sanitizeField(c.in), c.out);
  }
}

TEST(ExchangeFile, RowsSurviveEncodeDecode) {
  const PayloadCipher cipher(prototest::kDeliveredKey);
  const std::vector<std::string> rows{sampleOrder().toRow(), sampleOrder().toRow(), "a||b"};
  const std::string bytes = encodeExchangeFile(rows, cipher);
  // The last row is ended by CR LF as well, and the empty middle field of "a||b" survives.
  EXPECT_EQ(cipher.decrypt(bytes), rows[0] + "\r\n" + rows[1] + "\r\n" + "a||b\r\n");
  EXPECT_EQ(decodeExchangeFile(bytes, cipher), rows);

  EXPECT_EQ(encodeExchangeFile({}, cipher), "");
  EXPECT_TRUE(decodeExchangeFile("", cipher).empty());
  EXPECT_TRUE(decodeExchangeFile(bytes, PayloadCipher("other")).empty());
  // Eight bytes are one cipher block, so the size is still a multiple of 8. The text is refused
  // because its length field now announces more than is left.
  EXPECT_TRUE(decodeExchangeFile(bytes.substr(0, bytes.size() - 8), cipher).empty());
  // A row with a zero byte cuts the text there, as a desk reads it.
  const std::string cut = encodeExchangeFile({std::string("a\0b", 3), "c"}, cipher);
  // The zero byte ends the whole text and not just its row, so "c" is lost too.
  EXPECT_EQ(decodeExchangeFile(cut, cipher), std::vector<std::string>{"a"});
}

}  // namespace

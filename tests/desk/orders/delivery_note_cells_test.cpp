#include "desk/orders/delivery_note.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace desk {
namespace {

DeliveryNote orderWithLines(int lines) {
  DeliveryNote note;
  note.orderNumber = "2024050112345";
  note.orderTime = "2024-05-01 09:30";
  for (int n = 1; n <= lines; ++n) {
    const QString i = QString::number(n);
    note.goods.push_back({"ECS" + i, "商品" + i, i, "1" + i, "2" + i, "3" + i});
  }
  note.bonus = "20";
  note.pointsAmount = "5";
  note.consignee = "张三";
  note.province = "广东";
  note.address = "深圳市南山区科技园1号";
  note.phone = "0755-12345678";
  note.mobile = "13800138000";
  return note;
}

std::vector<QString> names(const std::vector<DeliveryNoteCell>& cells) {
  std::vector<QString> out;
  for (const auto& cell : cells) out.push_back(cell.cell);
  return out;
}

TEST(DeliveryNoteCells, GoodsLineNFillsColumnsAToFOfRowNPlusFour) {
  const auto cells = deliveryNoteCells(orderWithLines(3));
  ASSERT_EQ(cells.size(), 3u * 6 + 14);
  const std::vector<QString> expected = {"A5", "B5", "C5", "D5", "E5", "F5", "A6", "B6", "C6",
                                         "D6", "E6", "F6", "A7", "B7", "C7", "D7", "E7", "F7"};
  const auto all = names(cells);
  EXPECT_EQ(std::vector<QString>(all.begin(), all.begin() + 18), expected);
  // The six columns in the goods list's order: number, name, quantity,
  // market price, price, subtotal.
  const std::vector<QString> row6 = {"ECS2", "商品2", "2", "12", "22", "32"};
  for (int c = 0; c < 6; ++c) EXPECT_EQ(cells[6 + c].text, row6[c]) << c;
}

TEST(DeliveryNoteCells, OrderAndConsigneeCellsComeLastInTheirOrder) {
  DeliveryNote note = orderWithLines(1);
  note.paymentMethod = "货到付款";
  note.courier = "EMS快递";
  note.trackingNumber = "EA123456789CN";
  note.amountToCollect = "115";
  note.shippingFee = "10";
  note.total = "115";
  note.agent = "kefu1";
  note.shopName = "示例小店";
  note.shopPhone = "020-1";
  const auto cells = deliveryNoteCells(note);
  const std::vector<std::pair<QString, QString>> expected = {
      {"B2", "订单编号：2024050112345"}, {"F2", "2024-05-01"},
      {"F29", "20"},                     {"F30", "5"},
      {"B34", "张三"},                   {"B35", "广东深圳市南山区科技园1号"},
      {"B36", "0755-12345678 13800138000"}, {"B29", "货到付款"}, {"B30", "EMS快递"}, {"B31", "EA123456789CN"},
      {"B32", "115"}, {"F32", "10"}, {"F33", "115"}, {"B38", "kefu1"},
      {"A1", "示例小店出货单"}, {"A40", "示例小店    地址：    客服电话：020-1"}};
  ASSERT_EQ(cells.size(), 6u + expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(cells[6 + i].cell, expected[i].first);
    EXPECT_EQ(cells[6 + i].text, expected[i].second);
    // A tracking number and the footer are text as they stand.
    EXPECT_EQ(cells[6 + i].asText, expected[i].first == "B31" || expected[i].first == "A40") << i;
  }
}

TEST(DeliveryNoteCells, TwentySixLinesReachRowThirtyAndBonusAndPointsAreWrittenAfter) {
  const auto cells = deliveryNoteCells(orderWithLines(26));
  const auto all = names(cells);
  const auto at = [&](const QString& name, int from = 0) {
    return std::find(all.begin() + from, all.end(), name) - all.begin();
  };
  EXPECT_EQ(all[25 * 6], "A30");
  EXPECT_EQ(all[26 * 6 - 1], "F30");
  // F29 and F30 appear twice; the amounts are the later writes.
  const auto goodsF29 = at("F29");
  const auto bonusF29 = at("F29", goodsF29 + 1);
  ASSERT_LT(bonusF29, static_cast<long>(all.size()));
  EXPECT_EQ(cells[bonusF29].text, "20");
  EXPECT_EQ(cells[at("F30", at("F30") + 1)].text, "5");
  // The payment, courier and number would fall on goods lines 25 and 26;
  // the amounts below them, on rows no line reaches, are written.
  for (const QString cell : {"B29", "B30"}) EXPECT_EQ(std::count(all.begin(), all.end(), cell), 1) << cell.toStdString();
  for (const QString cell : {"B31", "B32", "F32", "F33", "B38"})
    EXPECT_EQ(std::count(all.begin(), all.end(), cell), 1) << cell.toStdString();
}

TEST(DeliveryNoteCells, NoGoodsYetGivesOnlyTheOrderCells) {
  const auto cells = deliveryNoteCells(orderWithLines(0));
  // Without the shop in config.ini the template's title and footer stay.
  EXPECT_EQ(names(cells), (std::vector<QString>{"B2", "F2", "F29", "F30", "B34", "B35", "B36", "B29", "B30", "B31",
                                                "B32", "F32", "F33", "B38"}));
}

struct JoinCase {
  QString orderTime, phone, mobile;
  QString date, phones;
};

class DeliveryNoteJoins : public testing::TestWithParam<JoinCase> {};

TEST_P(DeliveryNoteJoins, DateIsTheFirstTenCharactersAndPhonesJoinWithOneSpace) {
  DeliveryNote note = orderWithLines(0);
  note.orderTime = GetParam().orderTime;
  note.phone = GetParam().phone;
  note.mobile = GetParam().mobile;
  const auto cells = deliveryNoteCells(note);
  EXPECT_EQ(cells[1].text, GetParam().date);
  EXPECT_EQ(cells[6].text, GetParam().phones);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeliveryNoteJoins,
    testing::Values(JoinCase{"2024-05-01 09:30", "0755-1", "138", "2024-05-01", "0755-1 138"},
                    // a row added from a live new-order message shows the date alone
                    JoinCase{"2024-05-01", "0755-1", "", "2024-05-01", "0755-1 "},
                    JoinCase{"2024-5-1 9:30", "", "138", "2024-5-1 9", " 138"},
                    JoinCase{"", "", "", "", " "}));

struct NameCase {
  QString consignee, expected;
};

class DeliveryNoteFileName : public testing::TestWithParam<NameCase> {};

TEST_P(DeliveryNoteFileName, IsDateOrderAndConsigneeAndStaysInItsFolder) {
  DeliveryNote note = orderWithLines(0);
  note.consignee = GetParam().consignee;
  EXPECT_EQ(proposedDeliveryNoteFileName(note), "2024-05-01-2024050112345-" + GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, DeliveryNoteFileName,
                         testing::Values(NameCase{"张三", "张三"}, NameCase{"", ""},
                                         NameCase{"../../etc/passwd", ".._.._etc_passwd"},
                                         NameCase{"a\\b:c*d?e\"f<g>h|i", "a_b_c_d_e_f_g_h_i"},
                                         NameCase{"王\n五\t", "王_五_"}));

}  // namespace
}  // namespace desk

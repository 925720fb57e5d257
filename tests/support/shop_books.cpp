#include "tests/support/shop_books.h"

#include "protocol/time_encoding.h"
#include "tests/support/gbk_text.h"

namespace testsupport {

std::int64_t shipAt() { return proto::countFromTime({2012, 1, 3, 9, 5, 7}); }

void fillShop(TestDatabase& db, const ShopCase& c) {
  const std::int64_t at = shipAt(), placed = at - 3600;
  auto& sql = db.sql();
  EXPECT_TRUE(sql.exec("DELETE FROM ecs_shop_config")) << sql.error();
  if (c.useStorage) db.insert("ecs_shop_config", {{"code", "use_storage"}, {"value", *c.useStorage}});
  if (c.stockDecTime) db.insert("ecs_shop_config", {{"code", "stock_dec_time"}, {"value", *c.stockDecTime}});
  auto goods = [&](int id, const char* name, int stock, int give, int rank, int bonusType) {
    db.insert("ecs_goods", {{"goods_id", std::to_string(id)}, {"goods_sn", "G" + std::to_string(id)},
                            {"goods_name", gbk(name)}, {"goods_number", std::to_string(stock)},
                            {"give_integral", std::to_string(give)}, {"rank_integral", std::to_string(rank)},
                            {"bonus_type_id", std::to_string(bonusType)}, {"goods_desc", ""}});
  };
  goods(1, "茶杯", 100, -1, -1, 0);
  goods(2, "茶壶", 50, 20, 5, 3);
  goods(3, "茶巾", 30, -1, -1, 0);
  db.insert("ecs_products", {{"product_id", "21"}, {"goods_id", "2"}, {"goods_attr", "7"},
                             {"product_sn", "G2-red"}, {"product_number", "10"}});
  db.insert("ecs_users", {{"user_id", "7"}, {"user_name", gbk("买家甲")}, {"pay_points", "100"},
                          {"rank_points", "10"}, {"alias", ""}, {"msn", ""}, {"qq", ""}, {"office_phone", ""},
                          {"home_phone", ""}, {"mobile_phone", ""}, {"credit_line", "0"}});
  db.insert("ecs_order_info",
            {{"order_id", "1"}, {"order_sn", "20120100001"}, {"user_id", c.buyer ? "7" : "0"},
             {"order_status", std::to_string(c.orderStatus)}, {"shipping_status", std::to_string(c.shippingStatus)},
             {"pay_status", std::to_string(c.payStatus)}, {"consignee", gbk("李四")}, {"country", "1"},
             {"province", "2"}, {"city", "52"}, {"district", "500"}, {"address", gbk("长安街1号")},
             {"zipcode", "100000"}, {"tel", "010-1234"}, {"mobile", "13800000000"}, {"email", "l@example.com"},
             {"best_time", gbk("周末")}, {"sign_building", gbk("大楼")}, {"postscript", gbk("轻放")},
             {"shipping_id", "3"}, {"shipping_name", gbk("顺丰")}, {"how_oos", gbk("等待")},
             {"shipping_fee", "10.00"}, {"insure_fee", "1.50"}, {"goods_amount", "145.00"},
             {"agency_id", "4"}, {"extension_code", c.extensionCode}, {"add_time", std::to_string(placed)},
             {"confirm_time", c.orderStatus == 0 ? "0" : std::to_string(placed + 60)}, {"inv_type", ""},
             {"tax", "0"}, {"discount", "0"}});
  auto line = [&](int goodsId, int productId, int n, const char* price, bool gift, const char* ext = "") {
    db.insert("ecs_order_goods", {{"order_id", "1"}, {"goods_id", std::to_string(goodsId)},
                                  {"goods_name", gbk(goodsId == 1 ? "茶杯" : goodsId == 2 ? "茶壶" : "茶巾")},
                                  {"goods_sn", "G" + std::to_string(goodsId)}, {"product_id", std::to_string(productId)},
                                  {"goods_number", std::to_string(n)}, {"goods_price", price},
                                  {"goods_attr", productId ? gbk("颜色:红") : ""}, {"is_real", "1"},
                                  {"is_gift", gift ? "1" : "0"}, {"extension_code", ext}});
  };
  line(1, 0, 2, "12.50", false);
  line(2, 21, 3, "40.00", false);
  line(3, 0, 1, "0.00", true);
  if (c.packageLine) line(0, 0, 1, "30.00", false, "package_buy");
  auto bonusType = [&](int id, int sendType, const char* minAmount, std::int64_t from, std::int64_t to) {
    db.insert("ecs_bonus_type", {{"type_id", std::to_string(id)}, {"type_name", "b" + std::to_string(id)},
                                 {"type_money", "5.00"}, {"send_type", std::to_string(sendType)},
                                 {"min_amount", minAmount}, {"send_start_date", std::to_string(from)},
                                 {"send_end_date", std::to_string(to)}});
  };
  // By order: valid when it was placed; another only before.
  bonusType(2, 2, "50.00", c.bonusByOrder ? placed - 100 : placed - 900, c.bonusByOrder ? placed + 100 : placed - 800);
  bonusType(4, 2, "10.00", placed - 900, placed - 800);
  // By goods: valid on the day of shipping, or only the week before.
  bonusType(3, 1, "0.00", at - 10 * 86400, c.bonusByGoods ? at + 10 * 86400 : at - 7 * 86400);
  // A bonus the buyer had already, used on another order.
  db.insert("ecs_user_bonus", {{"bonus_type_id", "2"}, {"user_id", "7"}, {"used_time", "5"}, {"order_id", "9"}});
}

Books shopBooks(SqlSession& sql) {
  const std::pair<const char*, const char*> tables[] = {
      {"ecs_order_info",
       "SELECT CONCAT_WS(',', order_status, shipping_status, pay_status, shipping_time, confirm_time, invoice_no, "
       "invoice_name) FROM ecs_order_info ORDER BY order_id"},
      {"ecs_order_goods", "SELECT CONCAT_WS(',', goods_id, goods_number, send_number) FROM ecs_order_goods ORDER BY rec_id"},
      {"ecs_goods", "SELECT CONCAT_WS(',', goods_id, goods_number) FROM ecs_goods ORDER BY goods_id"},
      {"ecs_products", "SELECT CONCAT_WS(',', product_id, product_number) FROM ecs_products ORDER BY product_id"},
      {"ecs_users", "SELECT CONCAT_WS(',', user_id, pay_points, rank_points) FROM ecs_users ORDER BY user_id"},
      {"ecs_delivery_order",
       "SELECT CONCAT_WS(',', delivery_sn, order_sn, order_id, invoice_no, add_time, shipping_id, shipping_name, "
       "user_id, action_user, consignee, address, country, province, city, district, sign_building, email, zipcode, "
       "tel, mobile, best_time, postscript, how_oos, insure_fee, shipping_fee, update_time, suppliers_id, status, "
       "agency_id) FROM ecs_delivery_order ORDER BY delivery_id"},
      {"ecs_delivery_goods",
       "SELECT CONCAT_WS(',', goods_id, product_id, IFNULL(product_sn, 'NULL'), goods_name, brand_name, goods_sn, "
       "is_real, parent_id, send_number, goods_attr) FROM ecs_delivery_goods ORDER BY rec_id"},
      {"ecs_account_log",
       "SELECT CONCAT_WS(',', user_id, user_money, frozen_money, rank_points, pay_points, change_time, change_desc, "
       "change_type) FROM ecs_account_log ORDER BY log_id"},
      {"ecs_user_bonus",
       "SELECT CONCAT_WS(',', bonus_type_id, bonus_sn, user_id, used_time, order_id, emailed) FROM ecs_user_bonus "
       "ORDER BY bonus_id"},
  };
  Books out;
  for (const auto& [table, select] : tables) {
    auto& rows = out[table];
    for (const auto& r : sql.rows(select)) rows.push_back(r.empty() ? "" : r[0].value_or("<null>"));
  }
  return out;
}

}  // namespace testsupport

#include "hub/core/shop_shipment.h"

#include <mysqld_error.h>

#include <array>
#include <cstdio>
#include <vector>

#include "hub/core/database_link.h"
#include "hub/core/hub_log.h"
#include "hub/core/hub_texts.h"
#include "hub/core/order_change_writer.h"
#include "hub/core/order_queries.h"
#include "hub/core/shop_settings.h"
#include "protocol/time_encoding.h"

namespace hub {
namespace {

// ecs_delivery_order.status
constexpr std::int64_t kDeliveryShipped = 0;
constexpr std::int64_t kDeliveryMade = 2;
// ecs_account_log.change_type of points given with an order (ACT_OTHER)
constexpr std::int64_t kAccountOther = 99;

bool refusedForWant(unsigned error) {
  return error == ER_TABLEACCESS_DENIED_ERROR || error == ER_COLUMNACCESS_DENIED_ERROR || error == ER_NO_SUCH_TABLE;
}

// "UPDATE command denied to user 'h'@'x' for table `shop`.`ecs_goods`" as
// "UPDATE ON ecs_goods"; a missing table as its name.
std::string grantOf(unsigned error, const std::string& text) {
  std::string table;
  const auto last = text.find_last_of("`'");
  if (last != std::string::npos) {
    const auto first = text.find_last_of("`'", last == 0 ? 0 : last - 1);
    if (first != std::string::npos && first < last) table = text.substr(first + 1, last - first - 1);
  }
  if (const auto dot = table.rfind('.'); dot != std::string::npos) table = table.substr(dot + 1);
  if (error == ER_NO_SUCH_TABLE) return "- (" + text + ")";
  const auto blank = text.find(' ');
  return text.substr(0, blank) + " ON " + table;
}

// The order's columns a delivery order copies besides its number, id, time and buyer.
constexpr std::array<std::string_view, 19> kCopied = {
    "how_oos", "shipping_id", "shipping_name", "shipping_fee", "insure_fee", "consignee", "address",
    "country", "province", "city", "district", "sign_building", "email", "zipcode", "tel", "mobile",
    "best_time", "postscript", "agency_id"};

std::string copiedColumns() {
  std::string out;
  for (const auto name : kCopied) out += ", " + std::string(name);
  return out;
}

// The last second of the local day of `at`, as ECSHOP dates a bonus's validity.
std::int64_t endOfDay(std::int64_t at) {
  proto::LocalDateTime t = proto::timeFromCount(at);
  t.hour = 23;
  t.minute = 59;
  t.second = 59;
  return proto::countFromTime(t);
}

}  // namespace

struct ShopShipment::Order {
  std::int64_t id = 0, userId = 0, orderStatus = 0, shippingStatus = 0, shippingTime = 0, confirmTime = 0, addTime = 0;
  std::string sn, extension;
  std::array<std::string, kCopied.size()> copied;  // as text, for the delivery order
  bool groupBuy() const { return extension == "group_buy"; }
};

ShopShipment::ShopShipment(DatabaseLink& db, HubLog& log, ShopSettings& settings)
    : db_(db), log_(log), settings_(settings) {}

std::string ShopShipment::deliverySn(const OrderChange& c) {
  // FNV-1a over what makes the change: the same change gives the same number.
  std::uint64_t h = 1469598103934665603ull;
  auto mix = [&](std::string_view bytes) {
    for (unsigned char b : bytes) h = (h ^ b) * 1099511628211ull;
    h = (h ^ 0xff) * 1099511628211ull;
  };
  mix(std::to_string(c.at));
  mix(c.user);
  for (std::size_t i = 1; i + 1 < c.pieces.size(); ++i) mix(c.pieces[i]);
  const proto::LocalDateTime t = proto::timeFromCount(c.at);
  char out[32];
  std::snprintf(out, sizeof out, "%04d%02d%02d%02d%02d%05u", t.year % 10000, t.month, t.day, t.hour, t.minute,
                static_cast<unsigned>(h % 100000));
  return out;
}

void ShopShipment::tellOnce(const std::string& line) {
  if (told_.insert(line).second) log_.line(line);
}

ShopShipment::Step ShopShipment::run(const std::function<bool()>& statement, bool linkRetries) {
  const std::size_t index = writes_++;
  const bool twice = hook_ && hook_(index) && linkRetries;
  bool ok = statement();
  if (ok && twice) ok = statement();
  if (ok) return Step::Done;
  if (db_.lastFailedForLink()) return Step::Lost;
  if (refusedForWant(db_.lastError())) {
    tellOnce(std::string(text::kShipGrantMissingPrefix) + grantOf(db_.lastError(), db_.lastErrorText()));
    return Step::Skipped;
  }
  return Step::Failed;
}

ShopShipment::Outcome ShopShipment::ship(const OrderChange& c) {
  writes_ = 0;
  const db::Param id = integerOrText(c.pieces[1]);
  Order o;
  {
    // invoice_name is read too: a shop without it (add_invoice_name.sql) is
    // told so before anything is written.
    auto rows = db_.query(
        "SELECT order_id, order_sn, user_id, order_status, shipping_status, shipping_time, confirm_time, add_time, "
        "extension_code, invoice_name" + copiedColumns() + " FROM ecs_order_info WHERE order_id = ?",
        {id});
    if (!rows) return db_.lastFailedForLink() ? Outcome::LinkLost : Outcome::Failed;
    if (!rows->next()) return Outcome::Written;  // no such order: nothing to write
    o.id = rows->int64(rows->column("order_id"));
    o.sn = rows->text(rows->column("order_sn"));
    o.userId = rows->int64(rows->column("user_id"));
    o.orderStatus = rows->int64(rows->column("order_status"));
    o.shippingStatus = rows->int64(rows->column("shipping_status"));
    o.shippingTime = rows->int64(rows->column("shipping_time"));
    o.confirmTime = rows->int64(rows->column("confirm_time"));
    o.addTime = rows->int64(rows->column("add_time"));
    o.extension = rows->text(rows->column("extension_code"));
    for (std::size_t i = 0; i < kCopied.size(); ++i) o.copied[i] = rows->text(rows->column(kCopied[i]));
  }
  const std::string sn = deliverySn(c);
  std::int64_t deliveryId = 0, deliveryStatus = -1;
  {
    auto rows = db_.query("SELECT delivery_id, status FROM ecs_delivery_order WHERE order_id = ? AND delivery_sn = ?",
                          {o.id, std::string_view(sn)});
    if (!rows && db_.lastFailedForLink()) return Outcome::LinkLost;
    if (rows && rows->next()) {
      deliveryId = rows->int64(0);
      deliveryStatus = rows->int64(1);
    }
  }
  // This change was under way: what is left of it, each step as guarded.
  if (deliveryStatus == kDeliveryShipped) {
    const Step s = clearBonusMarks(o);
    return s == Step::Lost ? Outcome::LinkLost : Outcome::Written;
  }
  if (deliveryStatus == kDeliveryMade) return fresh(c, o, deliveryId);

  if (o.orderStatus == 2 || o.orderStatus == 3 || o.orderStatus == 4) return Outcome::Refused;
  if (o.shippingStatus == 1 || o.shippingStatus == 2) return correct(c, o);
  // Split in the back office already (some lines in a delivery order), or
  // lines whose contents the facts of a package are needed for.
  bool backOffice = o.orderStatus == 6 || o.shippingStatus == 3 || o.shippingStatus == 4 || o.shippingStatus == 5;
  {
    auto rows = db_.query(
        "SELECT COUNT(*) FROM ecs_order_goods WHERE order_id = ? AND (send_number <> 0 OR extension_code = 'package_buy')",
        {o.id});
    if (!rows) return db_.lastFailedForLink() ? Outcome::LinkLost : Outcome::Failed;
    if (rows->next() && rows->int64(0) > 0) backOffice = true;
  }
  if (backOffice) {
    log_.line(std::string(text::kShipLeftToBackOfficePrefix) + o.sn);
    return Outcome::AsDeskChange;
  }
  return fresh(c, o, 0);
}

ShopShipment::Outcome ShopShipment::fresh(const OrderChange& c, const Order& o, std::int64_t deliveryId) {
  const std::string user = leadingChars(c.user, OrderChangeWriter::kMaxUser);
  const std::string sn = deliverySn(c);
  const std::string_view courier(c.pieces[2]), number(c.pieces[3]);
  const std::string_view u(user), s(sn);
  auto outcome = [](Step st) { return st == Step::Lost ? Outcome::LinkLost : Outcome::Failed; };

  // 1: the delivery order, copied from the order, at status 2 until step 8.
  if (deliveryId == 0) {
    // Looked for when the change began (none): not sent again after a lost
    // answer, the change's next writing finds it.
    // The copied values as the order gave them (texts the server converts
    // back); an INSERT ... SELECT took ten times as long on MyISAM.
    static const std::string insert = "INSERT INTO ecs_delivery_order (delivery_sn, order_sn, order_id, add_time, "
                                      "user_id" + copiedColumns() +
                                      ", action_user, update_time, suppliers_id, invoice_no, status) VALUES (?, ?, ?, "
                                      "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?)";
    const auto& k = o.copied;
    const Step st = run([&] {
      return db_.executeOnce(
          insert, {s, std::string_view(o.sn), o.id, o.addTime, o.userId, std::string_view(k[0]), std::string_view(k[1]),
                   std::string_view(k[2]), std::string_view(k[3]), std::string_view(k[4]), std::string_view(k[5]),
                   std::string_view(k[6]), std::string_view(k[7]), std::string_view(k[8]), std::string_view(k[9]),
                   std::string_view(k[10]), std::string_view(k[11]), std::string_view(k[12]), std::string_view(k[13]),
                   std::string_view(k[14]), std::string_view(k[15]), std::string_view(k[16]), std::string_view(k[17]),
                   std::string_view(k[18]), u, c.at, number, kDeliveryMade});
    }, /*linkRetries=*/false);
    if (st == Step::Lost || st == Step::Failed) return outcome(st);
    if (st == Step::Done) {
      auto rows = db_.query("SELECT delivery_id FROM ecs_delivery_order WHERE order_id = ? AND delivery_sn = ?",
                            {o.id, s});
      if (!rows) return db_.lastFailedForLink() ? Outcome::LinkLost : Outcome::Failed;
      if (rows->next()) deliveryId = rows->int64(0);
    }
  }
  // 2: its goods, a line for each of the order's.
  std::int64_t goodsLines = 0;
  if (deliveryId != 0) {
    auto rows = db_.query("SELECT COUNT(*) FROM ecs_delivery_goods WHERE delivery_id = ?", {deliveryId});
    if (!rows) return db_.lastFailedForLink() ? Outcome::LinkLost : Outcome::Failed;
    if (rows->next()) goodsLines = rows->int64(0);
  }
  if (deliveryId != 0 && goodsLines == 0) {
    const Step st = run([&] {
      return db_.executeOnce(
          "INSERT INTO ecs_delivery_goods (delivery_id, goods_id, product_id, product_sn, goods_name, brand_name, "
          "goods_sn, is_real, parent_id, send_number, goods_attr) "
          "SELECT ?, og.goods_id, og.product_id, IFNULL(p.product_sn, ''), og.goods_name, '', og.goods_sn, og.is_real, 0, "
          "og.goods_number, og.goods_attr FROM ecs_order_goods og "
          "LEFT JOIN ecs_products p ON p.product_id = og.product_id AND og.product_id > 0 "
          "WHERE og.order_id = ? ORDER BY og.rec_id",
          {deliveryId, o.id});
    }, /*linkRetries=*/false);
    if (st == Step::Lost || st == Step::Failed) return outcome(st);
  }
  // 3: stock, line by line, each line's send_number its mark.
  const auto rule = settings_.stockRule(db_);
  if (!rule) return db_.lastFailedForLink() ? Outcome::LinkLost : Outcome::Failed;
  if (rule->shippingTakesStock()) {
    std::vector<std::int64_t> lines;
    {
      auto rows = db_.query(
          "SELECT rec_id FROM ecs_order_goods WHERE order_id = ? AND send_number = 0 AND is_real <> 0 ORDER BY rec_id",
          {o.id});
      if (!rows) return db_.lastFailedForLink() ? Outcome::LinkLost : Outcome::Failed;
      while (rows->next()) lines.push_back(rows->int64(0));
    }
    for (const std::int64_t line : lines) {
      const Step st = run([&] {
        return db_.execute(
            "UPDATE ecs_order_goods og LEFT JOIN ecs_goods g ON g.goods_id = og.goods_id "
            "LEFT JOIN ecs_products p ON p.product_id = og.product_id AND og.product_id > 0 "
            "SET og.send_number = og.goods_number, "
            "g.goods_number = IF(g.goods_number > og.goods_number, g.goods_number - og.goods_number, 0), "
            "p.product_number = IF(p.product_number > og.goods_number, p.product_number - og.goods_number, 0) "
            "WHERE og.rec_id = ? AND og.send_number = 0",
            {line});
      });
      if (st == Step::Lost || st == Step::Failed) return outcome(st);
      if (st == Step::Skipped) break;  // no stock without the grant; step 4 marks the lines
    }
  }
  // 4: every line sent.
  {
    const Step st =
        run([&] { return db_.execute("UPDATE ecs_order_goods SET send_number = goods_number WHERE order_id = ?", {o.id}); });
    if (st == Step::Lost || st == Step::Failed) return outcome(st);
  }
  // 5: the order shipped, and the buyer's points with it.
  const std::int64_t confirmTime = o.orderStatus == 0 ? c.at : o.confirmTime;
  std::int64_t payPoints = 0, rankPoints = 0;
  const bool points = o.userId > 0 && !o.groupBuy();
  if (points) {
    auto rows = db_.query(
        "SELECT FLOOR(IFNULL(SUM(og.goods_number * IF(g.give_integral > -1, g.give_integral, og.goods_price)), 0)), "
        "FLOOR(IFNULL(SUM(og.goods_number * IF(g.rank_integral > -1, g.rank_integral, og.goods_price)), 0)) "
        "FROM ecs_order_goods og JOIN ecs_goods g ON g.goods_id = og.goods_id "
        "WHERE og.order_id = ? AND og.goods_id > 0 AND og.parent_id = 0 AND og.is_gift = 0 "
        "AND og.extension_code <> 'package_buy'",
        {o.id});
    if (!rows) return db_.lastFailedForLink() ? Outcome::LinkLost : Outcome::Failed;
    if (rows->next()) {
      payPoints = rows->int64(0);
      rankPoints = rows->int64(1);
    }
  } else if (o.userId > 0) {
    log_.line(std::string(text::kGroupBuyPointsPrefix) + o.sn);
  }
  bool pointsGiven = false;
  if (points) {
    const Step st = run([&] {
      return db_.execute(
          "UPDATE ecs_order_info o LEFT JOIN ecs_users u ON u.user_id = o.user_id "
          "SET o.order_status = 5, o.shipping_status = 1, o.shipping_time = ?, o.invoice_name = ?, o.invoice_no = ?, "
          "o.confirm_time = ?, u.pay_points = u.pay_points + ?, u.rank_points = u.rank_points + ? "
          "WHERE o.order_id = ? AND o.shipping_status NOT IN (1, 2)",
          {c.at, courier, number, confirmTime, payPoints, rankPoints, o.id});
    });
    if (st == Step::Lost || st == Step::Failed) return outcome(st);
    pointsGiven = st == Step::Done;
  }
  if (!pointsGiven) {
    const Step st = run([&] {
      return db_.execute(
          "UPDATE ecs_order_info SET order_status = 5, shipping_status = 1, shipping_time = ?, invoice_name = ?, "
          "invoice_no = ?, confirm_time = ? WHERE order_id = ? AND shipping_status NOT IN (1, 2)",
          {c.at, courier, number, confirmTime, o.id});
    });
    if (st != Step::Done) return outcome(st == Step::Skipped ? Step::Failed : st);
  }
  // Whoever shipped the order, this change did when it shows its time.
  {
    auto rows = db_.query("SELECT shipping_time FROM ecs_order_info WHERE order_id = ?", {o.id});
    if (!rows) return db_.lastFailedForLink() ? Outcome::LinkLost : Outcome::Failed;
    if (!rows->next() || rows->int64(0) != c.at) return Outcome::Written;
  }
  // 6: the points' account row.
  if (pointsGiven) {
    const std::string note = std::string(text::kPointsNotePrefix) + o.sn + std::string(text::kPointsNoteSuffix);
    const std::string_view n(note);
    auto rows = db_.query(
        "SELECT COUNT(*) FROM ecs_account_log WHERE user_id = ? AND change_time = ? AND change_desc = ? AND "
        "change_type = ?",
        {o.userId, c.at, n, kAccountOther});
    if (!rows) return db_.lastFailedForLink() ? Outcome::LinkLost : Outcome::Failed;
    if (rows->next() && rows->int64(0) == 0) {
      const Step st = run([&] {
        return db_.executeOnce(
            "INSERT INTO ecs_account_log (user_id, user_money, frozen_money, rank_points, pay_points, change_time, "
            "change_desc, change_type) VALUES (?, 0, 0, ?, ?, ?, ?, ?)",
            {o.userId, rankPoints, payPoints, c.at, n, kAccountOther});
      }, /*linkRetries=*/false);
      if (st == Step::Lost || st == Step::Failed) return outcome(st);
    }
  }
  if (deliveryId == 0) return Outcome::Written;  // no delivery order to keep the steps' count
  // 7: the bonus, marked until step 9.
  if (o.userId > 0) {
    const Step st = giveBonus(c, o);
    if (st == Step::Lost || st == Step::Failed) return outcome(st);
  }
  // 8: shipped.
  {
    const Step st = run([&] {
      return db_.execute("UPDATE ecs_delivery_order SET status = ? WHERE delivery_id = ?", {kDeliveryShipped, deliveryId});
    });
    if (st == Step::Lost || st == Step::Failed) return outcome(st);
  }
  // 9
  const Step st = clearBonusMarks(o);
  return st == Step::Lost ? Outcome::LinkLost : Outcome::Written;
}

ShopShipment::Step ShopShipment::giveBonus(const OrderChange& c, const Order& o) {
  auto lost = [&] { return db_.lastFailedForLink() ? Step::Lost : Step::Failed; };
  // Given already (the mark is there): not again.
  {
    auto rows = db_.query("SELECT COUNT(*) FROM ecs_user_bonus WHERE user_id = ? AND order_id = ? AND used_time = 0",
                          {o.userId, o.id});
    if (!rows) return lost();
    if (rows->next() && rows->int64(0) > 0) return Step::Done;
  }
  // Which, and how many: by goods (valid today), by order (valid when it was placed).
  std::vector<std::pair<std::int64_t, std::int64_t>> owed;  // type, count
  const std::int64_t today = endOfDay(c.at);
  {
    auto rows = db_.query(
        "SELECT b.type_id, SUM(og.goods_number) FROM ecs_order_goods og JOIN ecs_goods g ON g.goods_id = og.goods_id "
        "JOIN ecs_bonus_type b ON b.type_id = g.bonus_type_id WHERE og.order_id = ? AND og.is_gift = 0 "
        "AND b.send_type = 1 AND b.send_start_date <= ? AND b.send_end_date >= ? GROUP BY b.type_id",
        {o.id, today, today});
    if (!rows) return lost();
    while (rows->next()) owed.emplace_back(rows->int64(0), rows->int64(1));
  }
  {
    auto rows = db_.query(
        "SELECT b.type_id, IFNULL(FLOOR(IFNULL((SELECT SUM(goods_price * goods_number) FROM ecs_order_goods "
        "WHERE order_id = ? AND is_gift = 0), 0) / b.min_amount), 1) FROM ecs_bonus_type b "
        "WHERE b.send_type = 2 AND b.send_start_date <= ? AND b.send_end_date >= ?",
        {o.id, o.addTime, o.addTime});
    if (!rows) return lost();
    while (rows->next()) owed.emplace_back(rows->int64(0), rows->int64(1));
  }
  std::string units;
  for (const auto& [type, count] : owed)
    for (std::int64_t i = 0; i < count; ++i)
      units += (units.empty() ? "SELECT " : " UNION ALL SELECT ") + std::to_string(type) + " AS t";
  if (units.empty()) return Step::Done;
  // Steps 8 and 9 must be possible before there is a mark to clear: a
  // statement that changes no row is refused all the same without the grant.
  for (const char* probe : {"UPDATE ecs_delivery_order SET status = status WHERE delivery_id = 0",
                            "UPDATE ecs_user_bonus SET order_id = 0 WHERE bonus_id = 0"}) {
    const Step st = run([&] { return db_.execute(probe); });
    if (st != Step::Done) return st;
  }
  // The numbers are the shop's own (type ids and counts), not a desk's.
  // No marked row was there (above).
  const std::string sql =
      "INSERT INTO ecs_user_bonus (bonus_type_id, user_id, order_id) SELECT x.t, ?, ? FROM (" + units + ") x";
  return run([&] { return db_.executeOnce(sql, {o.userId, o.id}); }, /*linkRetries=*/false);
}

ShopShipment::Step ShopShipment::clearBonusMarks(const Order& o) {
  if (o.userId <= 0) return Step::Done;
  return run([&] {
    return db_.execute("UPDATE ecs_user_bonus SET order_id = 0 WHERE user_id = ? AND order_id = ? AND used_time = 0",
                       {o.userId, o.id});
  });
}

ShopShipment::Outcome ShopShipment::correct(const OrderChange& c, const Order& o) {
  const std::string_view courier(c.pieces[2]), number(c.pieces[3]);
  Step st = run([&] {
    return db_.execute("UPDATE ecs_order_info SET invoice_name = ?, invoice_no = ? WHERE order_id = ?",
                       {courier, number, o.id});
  });
  if (st == Step::Lost) return Outcome::LinkLost;
  if (st != Step::Done) return Outcome::Failed;
  std::int64_t shipped = 0;
  {
    auto rows = db_.query("SELECT COUNT(*) FROM ecs_delivery_order WHERE order_id = ? AND status = ?",
                          {o.id, kDeliveryShipped});
    if (!rows) return db_.lastFailedForLink() ? Outcome::LinkLost : Outcome::Written;
    if (rows->next()) shipped = rows->int64(0);
  }
  if (shipped > 1) {
    log_.line(std::string(text::kSeveralDeliveriesPrefix) + o.sn);
    return Outcome::Written;
  }
  if (shipped == 0) return Outcome::Written;
  st = run([&] {
    return db_.execute("UPDATE ecs_delivery_order SET invoice_no = ? WHERE order_id = ? AND status = ?",
                       {number, o.id, kDeliveryShipped});
  });
  return st == Step::Lost ? Outcome::LinkLost : st == Step::Failed ? Outcome::Failed : Outcome::Written;
}

}  // namespace hub

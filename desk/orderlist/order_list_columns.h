#pragma once
// What the order list (超级列表框1) and the new-order pop-up show of an
// order: their columns are a view of DeskOrder, made at display time.
#include <QString>
#include <array>
#include <cstddef>
#include <string_view>

#include "desk/orderlist/desk_order.h"

namespace desk {

inline constexpr std::size_t kOrderListColumns = 23;

// What one column shows.
enum class ColumnShows {
  Field,         // the field as it stands
  Amount,        // the field as an amount with two decimals
  OrderTime,     // add_time as date-time (orderTimeText)
  AmountDue,     // goods_amount - money_paid
  PayWord,       // the pay_status word
  OrderWord,     // the order_status word
  ShippingWord,  // the shipping_status word
  FullAddress,   // cities + districts + address
};

struct OrderListColumn {
  const char16_t* title;
  int width;  // 0: hidden, still holding text
  ColumnShows shows;
  proto::OrderField field;  // for ColumnShows::Field
};
extern const std::array<OrderListColumn, kOrderListColumns> kOrderListColumnTable;

// The text of `column` for `order`; empty outside the table.
QString orderColumnText(const DeskOrder& order, int column);

// "Y-MM-DD hh:mm:ss" of an add_time count (a text that is not a whole
// number counts as 0), cut to `length` characters.
QString orderTimeText(std::string_view addTime, std::size_t length);
// The order's add_time as its source shows it: to the minute, or the date
// alone for a live new order.
QString orderTimeText(const DeskOrder& order);
QString fullAddress(const DeskOrder& order);

// The pop-up's four columns: date-time, order_sn, pay_name, pay status word.
std::array<QString, 4> popupColumns(const DeskOrder& order);

}  // namespace desk

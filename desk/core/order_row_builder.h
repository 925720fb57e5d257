#pragma once
// How one order becomes the 23 column texts of the order list (超级列表框1)
// and the 4 of the new-order pop-up. Texts stay GBK bytes here; the list
// decodes each row once.
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace desk {

inline constexpr std::size_t kOrderListColumns = 23;
using OrderColumns = std::array<std::string, kOrderListColumns>;

// Where a row comes from: the date-time is cut to 16 characters for list
// and backlog rows and to the date alone for a live new order, which also
// shows no word for shipping_status 5.
enum class RowSource { List, LiveNewOrder, Backlog };

// Status words (GBK) for the three ECSHOP codes; empty for unknown codes.
// `source` matters only for shipping_status "5".
std::string orderStatusWord(std::string_view code);
std::string shippingStatusWord(std::string_view code, RowSource source);
std::string payStatusWord(std::string_view code);

// "Y-MM-DD hh:mm:ss" of an add_time count (a text that is not a whole
// number counts as 0), cut to `length` characters.
std::string orderTimeText(std::string_view addTime, std::size_t length);

// The 25 OrderSummary fields, beginning at fields[first] (0 for list lines,
// 1 for "neworder|" messages and backlog lines). The caller has checked the
// field count.
OrderColumns orderColumns(const std::vector<std::string>& fields, std::size_t first, RowSource source);

// The pop-up's four columns: date-time, order_sn, pay_name, pay status word.
std::array<std::string, 4> popupColumns(const std::vector<std::string>& fields, std::size_t first,
                                        RowSource source);

// New-order message or backlog line split at "|": exactly 26 fields, the
// first the command word. False for any other count.
bool isNewOrderFields(const std::vector<std::string>& fields);

}  // namespace desk

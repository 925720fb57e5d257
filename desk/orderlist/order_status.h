#pragma once
// ECSHOP's three status codes of an order as the desk keeps them (numbers),
// and the one table of the words the desk shows for them.
#include <QString>
#include <string_view>

namespace desk {

// A status field that is not a plain decimal number.
inline constexpr int kUnknownStatus = -1;

// order_status
inline constexpr int kOrderUnconfirmed = 0;
inline constexpr int kOrderConfirmed = 1;
inline constexpr int kOrderCancelled = 2;
inline constexpr int kOrderInvalid = 3;
inline constexpr int kOrderReturned = 4;
inline constexpr int kOrderSplit = 5;
inline constexpr int kOrderPartlySplit = 6;
// shipping_status
inline constexpr int kNotShipped = 0;
inline constexpr int kShipped = 1;
inline constexpr int kSignedFor = 2;
inline constexpr int kPreparing = 3;
inline constexpr int kPartlyShipped = 4;
inline constexpr int kShipping = 5;
// pay_status
inline constexpr int kUnpaid = 0;
inline constexpr int kPaying = 1;
inline constexpr int kPaid = 2;

enum class StatusKind { Order, Shipping, Pay };

// The word shown for `code` in the list, the pop-up, the detail and the
// exports; empty for a code ECSHOP does not have.
QString statusWord(StatusKind kind, int code);

// The detail window's "订单状态": the three words joined by "-", a code
// without a word left out rather than leaving a dangling dash.
QString statusLine(int orderCode, int payCode, int shippingCode);

// A status field's text as a code: its decimal digits exactly ("1", not
// " 1" or "01"), else kUnknownStatus.
int statusCode(std::string_view text);

}  // namespace desk

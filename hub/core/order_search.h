#pragma once
// The shop-wide order search of "findorders|", newest first and at most
// kFoundOrdersLimit: from the hub's own index (OrderSearchIndex) once it is
// loaded (OrderLists reads the rows it finds); before, by the statements
// here: the orders whose order number is the text, or else whose
// consignee, telephone, mobile or tracking number contains it.
#include <string>
#include <string_view>

namespace hub {

class DatabaseLink;

inline constexpr int kFoundOrdersLimit = 1000;

// The LIKE pattern for "contains `text`", escaped with "!": GBK trail bytes
// (0x40 and up, "_" and "\" among them) are never taken for a wildcard or
// an escape, and "!" cannot be a trail byte.
std::string containsPattern(std::string_view text);

// The rows of an order-list file (nothing for an empty text), by the
// statements above.
std::string findOrders(DatabaseLink& db, std::string_view text);

}  // namespace hub

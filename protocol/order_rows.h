#pragma once
// The two row formats of the wire: OrderSummary (25 fields) and GoodsLine
// (5 fields), held in their travelling text form.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace proto {

enum class OrderField : std::size_t {
  AddTime, OrderSn, UserName, Consignee, Tel, Mobile, GoodsAmount, MoneyPaid,
  ShippingName, PayName, OrderStatus, ShippingStatus, PayStatus, Provinces,
  Cities, Districts, Address, ShippingFee, PayFee, OrderId, InvoiceName,
  InvoiceNo, Zipcode, Bonus, IntegralMoney,
};

struct OrderSummary {
  static constexpr std::size_t kFieldCount = 25;
  std::array<std::string, kFieldCount> fields;

  std::string& operator[](OrderField f) { return fields[static_cast<std::size_t>(f)]; }
  const std::string& operator[](OrderField f) const { return fields[static_cast<std::size_t>(f)]; }

  // Fields joined with "|", no terminator.
  std::string toRow() const;
  // Exactly 25 pieces, else nothing.
  static std::optional<OrderSummary> parse(std::string_view row);
  // Pieces first .. first+24 of an already split text, which must end there
  // (a "neworder|" message: token first, then the row).
  static std::optional<OrderSummary> fromPieces(const std::vector<std::string>& pieces, std::size_t first);
};

// How a field travels: text as it stands, an integer in decimal digits, an
// amount as "%.13g" (formatAmount).
enum class FieldKind { Text, Integer, Amount };

// Database column (or alias) each field is read from, in field order.
extern const std::array<std::string_view, OrderSummary::kFieldCount> kOrderSummaryColumns;
extern const std::array<FieldKind, OrderSummary::kFieldCount> kOrderSummaryKinds;

enum class GoodsField : std::size_t { GoodsSn, GoodsName, MarketPrice, GoodsPrice, GoodsNumber };

struct GoodsLine {
  static constexpr std::size_t kFieldCount = 5;
  std::array<std::string, kFieldCount> fields;

  std::string& operator[](GoodsField f) { return fields[static_cast<std::size_t>(f)]; }
  const std::string& operator[](GoodsField f) const { return fields[static_cast<std::size_t>(f)]; }

  std::string toRow() const;
  static std::optional<GoodsLine> parse(std::string_view row);
};

extern const std::array<std::string_view, GoodsLine::kFieldCount> kGoodsLineColumns;
extern const std::array<FieldKind, GoodsLine::kFieldCount> kGoodsLineKinds;

// A field value made safe for a row: "|" becomes the full-width bar (GBK
// a3 fc), CR, LF and zero bytes become spaces, a GBK lead byte without its
// trail byte becomes "?". Applied by the producers to text fields.
std::string sanitizeField(std::string_view value);

// Exchange files: every row followed by "\r\n", the whole text encrypted.
class PayloadCipher;
std::string encodeExchangeFile(const std::vector<std::string>& rows, const PayloadCipher& cipher);
// Decrypts and splits into rows; a file that does not decrypt has no rows.
std::vector<std::string> decodeExchangeFile(std::string_view bytes, const PayloadCipher& cipher);

}  // namespace proto

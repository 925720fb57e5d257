/*
 * Turns order and goods records into "|"-separated rows and back, and packs lists of rows into
 * encrypted exchange files. Both record types share the same join and split templates, which work
 * purely by position. Joining escapes nothing, so text values must have passed through
 * sanitizeField before toRow is called.
 */
#include "protocol/order_rows.h"

#include "protocol/gbk_text.h"
#include "protocol/payload_cipher.h"

namespace proto {

// Indexed by OrderField, so a change of order must be made in the enum, here and in
// kOrderSummaryKinds together. A missing entry still compiles and leaves an empty name at the end.
const std::array<std::string_view, OrderSummary::kFieldCount> kOrderSummaryColumns = {
    "add_time",     "order_sn",        "user_name",    "consignee",     "tel",
    "mobile",       "goods_amount",    "money_paid",   "shipping_name", "pay_name",
    "order_status", "shipping_status", "pay_status",   "pvoinces",      "citys",
    "districts",    "address",         "shipping_fee", "pay_fee",       "order_id",
    "invoice_name", "invoice_no",      "zipcode",      "bonus",         "integral_money",
};

// Parallel to kOrderSummaryColumns: entry 10, order_status, is Integer here. A missing last entry
// would silently become Text, the enum's first value.
const std::array<FieldKind, OrderSummary::kFieldCount> kOrderSummaryKinds = {
    FieldKind::Integer, FieldKind::Text,    FieldKind::Text,    FieldKind::Text,    FieldKind::Text,
    FieldKind::Text,    FieldKind::Amount,  FieldKind::Amount,  FieldKind::Text,    FieldKind::Text,
    FieldKind::Integer, FieldKind::Integer, FieldKind::Integer, FieldKind::Text,    FieldKind::Text,
    FieldKind::Text,    FieldKind::Text,    FieldKind::Amount,  FieldKind::Amount,  FieldKind::Integer,
    FieldKind::Text,    FieldKind::Text,    FieldKind::Text,    FieldKind::Amount,  FieldKind::Amount,
};

const std::array<std::string_view, GoodsLine::kFieldCount> kGoodsLineColumns = {
    "goods_sn", "goods_name", "market_price", "goods_price", "goods_number",
};

const std::array<FieldKind, GoodsLine::kFieldCount> kGoodsLineKinds = {
    FieldKind::Text, FieldKind::Text, FieldKind::Amount, FieldKind::Amount, FieldKind::Integer,
};

namespace {

// Empty fields keep their separator, so a goods line has four bars even when all its values are
// empty.
template <std::size_t N>
std::string joinFields(const std::array<std::string, N>& fields) {
  std::string out;
  for (std::size_t i = 0; i < N; ++i) {
    if (i != 0) out += '|';
    out += fields[i];
  }
  return out;
}

template <typename Row>
std::optional<Row> rowFromPieces(const std::vector<std::string>& pieces, std::size_t first) {
  // The row must reach exactly to the end of the pieces: with first = 2, an order needs 27. This
  // also keeps the indexing below in range.
  if (pieces.size() != first + Row::kFieldCount) return std::nullopt;
  Row row;
  for (std::size_t i = 0; i < Row::kFieldCount; ++i) row.fields[i] = pieces[first + i];
  return row;
}

}  // namespace

std::string OrderSummary::toRow() const { return joinFields(fields); }

std::optional<OrderSummary> OrderSummary::parse(std::string_view row) {
  return rowFromPieces<OrderSummary>(splitText(row), 0);
}

std::optional<OrderSummary> OrderSummary::fromPieces(const std::vector<std::string>& pieces, std::size_t first) {
  return rowFromPieces<OrderSummary>(pieces, first);
}

std::string GoodsLine::toRow() const { return joinFields(fields); }

std::optional<GoodsLine> GoodsLine::parse(std::string_view row) {
  return rowFromPieces<GoodsLine>(splitText(row), 0);
}

// Each "|" becomes two bytes, so the result can be longer than the input; "a|b\n" comes out as a,
// A3 FC, b and a space.
std::string sanitizeField(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    const auto b = static_cast<unsigned char>(value[i]);
    if (b >= 0x80) {
      // A complete double-byte character passes; a lead byte without a trail
      // byte would swallow the separator after the field, so it becomes "?".
      if (charLength(value, i) == 2) {
        out += value[i];
        // The trail byte is taken along untested: in GBK it can have the value of "|", and
        // replacing it would break the character.
        out += value[++i];
      } else {
        out += '?';
      }
    } else if (b == '|') {
      out += "\xA3\xFC";  // full-width bar
    } else if (b == '\r' || b == '\n' || b == '\0') {
      // A zero byte would end the text of the whole file when it is read back.
      out += ' ';
    } else {
      out += value[i];
    }
  }
  return out;
}

// The last row gets its "\r\n" too, hence size + 2 for each. An empty list gives empty bytes, as
// does a text too long for the cipher's length field.
std::string encodeExchangeFile(const std::vector<std::string>& rows, const PayloadCipher& cipher) {
  std::size_t size = 0;
  for (const auto& row : rows) size += row.size() + 2;
  std::string text;
  text.reserve(size);
  for (const auto& row : rows) {
    text += row;
    text += "\r\n";
  }
  return cipher.encrypt(text);
}

// A rejected file and one without rows both give an empty list, so the caller cannot tell them
// apart from the result.
std::vector<std::string> decodeExchangeFile(std::string_view bytes, const PayloadCipher& cipher) {
  return splitRows(textFromBytes(cipher.decrypt(bytes)));
}

}  // namespace proto

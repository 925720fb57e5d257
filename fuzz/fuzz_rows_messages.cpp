// The row and message parsers take texts from the hub, the desks, the web
// shop and downloaded files.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "protocol/gbk_text.h"
#include "protocol/messages.h"
#include "protocol/order_rows.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// Split then join gives the text back, less a final separator.
void splitJoin(std::string_view text) {
  const auto pieces = proto::splitText(text);
  const std::string joined = proto::joinPieces(pieces, 0, pieces.size());
  check(joined == text || joined + "|" == text);
}

// Fields made safe always make a row of exactly the right count.
void sanitizedRow(std::string_view text) {
  proto::OrderSummary order;
  for (std::size_t i = 0; i < proto::OrderSummary::kFieldCount; ++i) {
    const std::size_t cut = text.find('\x01');
    order.fields[i] = proto::sanitizeField(text.substr(0, cut));
    text = cut == std::string_view::npos ? std::string_view() : text.substr(cut + 1);
  }
  order.fields.back() += "0";  // amounts are never empty
  const std::string row = order.toRow();
  check(proto::splitRows(row + "\r\n").size() == 1);
  const auto back = proto::OrderSummary::parse(row);
  check(back.has_value() && back->fields == order.fields);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  namespace msg = proto::msg;

  splitJoin(text);
  sanitizedRow(text);
  for (const auto& row : proto::splitRows(text)) {
    (void)proto::OrderSummary::parse(row);
    (void)proto::GoodsLine::parse(row);
    (void)msg::parseNewOrder(row);
  }
  for (std::size_t pieces : {msg::kLoginPieces, msg::kCheckOrdersPieces, msg::kOrderInfoPieces,
                             msg::kShipPieces, msg::kReceiptPieces}) {
    if (auto parts = msg::checkRequest(text, pieces)) check(parts->size() == pieces);
  }
  if (auto line = msg::parseChatRelay(text)) {
    const std::string rebuilt = line->bracketedTime + "|" + line->sender + "|" + line->text;
    const std::string rest = proto::removeAll(text, msg::kChat);
    check(rebuilt == rest || rebuilt + "|" == rest);
  }
  (void)msg::parseRoster(text);
  (void)msg::recognizeDeskCommand(text);
  (void)msg::recognizeHubCommand(text);
  check(msg::payloadOf(text, msg::kMsg).size() <= text.size());
  check(std::isfinite(proto::parseAmount(text)));
  (void)proto::parseInteger(text);
  return 0;
}

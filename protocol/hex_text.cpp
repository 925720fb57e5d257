/*
 * Writes each byte as two lower-case hexadecimal digits, high half first, and reads such pairs
 * back, giving up on the whole text at the first bad pair.
 */
#include "protocol/hex_text.h"

#include <charconv>
#include <system_error>

namespace proto {

std::string toHex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

std::optional<std::string> fromHex(std::string_view hex) {
  if (hex.size() % 2) return std::nullopt;
  std::string out(hex.size() / 2, '\0');
  for (std::size_t i = 0; i < out.size(); ++i) {
    unsigned v = 0;
    const char* first = hex.data() + 2 * i;
    auto r = std::from_chars(first, first + 2, v, 16);
    // from_chars also succeeds after a single digit, as in "4g", so the end pointer must be
    // checked too.
    if (r.ec != std::errc() || r.ptr != first + 2) return std::nullopt;
    out[i] = static_cast<char>(v);
  }
  return out;
}

}  // namespace proto

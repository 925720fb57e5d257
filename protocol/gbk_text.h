#pragma once
// Text rules shared by every message, row and file: all texts are GBK bytes
// held in std::string, never converted here.
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace proto {

// Bytes of the character at `i`: a lead byte (0x80 and up) takes the next
// byte with it when that byte can be a GBK trail byte (0x40 and up, which
// includes 0x7C). A broken lead byte in front of a control byte stands
// alone, so a damaged field cannot swallow a "\r\n".
inline std::size_t charLength(std::string_view text, std::size_t i) {
  const auto b = static_cast<unsigned char>(text[i]);
  if (b >= 0x80 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x40) return 2;
  return 1;
}

// Bytes become a text up to the first zero byte (all of them if none).
std::string textFromBytes(std::string_view bytes);

// Split at `sep` (one ASCII byte): empty pieces between separators are kept,
// a separator at the very end adds no empty piece, an empty text has no
// pieces. The second byte of a GBK double-byte character (lead byte >= 0x80)
// is never taken for the separator; a lead byte followed by a byte below
// 0x40 (no GBK trail byte) counts as a single byte.
std::vector<std::string> splitText(std::string_view text, char sep = '|');

// Split at every "\r\n" with the same rules (rows of an exchange file).
std::vector<std::string> splitRows(std::string_view text);

// The pieces of splitText and splitRows as views into `text`, handed to
// `piece` in order without copying; a `piece` that returns false stops the
// walk. For files of many megabytes.
template <typename Piece>
void forEachPiece(std::string_view text, char sep, Piece piece) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  const auto separator = static_cast<unsigned char>(sep);
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < n) {
    const unsigned char b = p[i];
    if (b == separator) {
      if (!piece(text.substr(start, i - start))) return;
      start = ++i;
    } else if (b < 0x80) {
      ++i;
    } else {
      // charLength: a trail byte (0x40 and up, 0x7C among them) belongs
      // to its lead byte and is never taken for the separator.
      i += i + 1 < n && p[i + 1] >= 0x40 ? 2 : 1;
    }
  }
  if (start < n) piece(text.substr(start));
}

// "\r" and "\n" are below 0x40, never the second byte of a character, so
// every "\r\n" in the bytes is a row end and a byte search finds them.
template <typename Piece>
void forEachRow(std::string_view text, Piece piece) {
  const char* const p = text.data();
  const std::size_t n = text.size();
  std::size_t start = 0;
  std::size_t from = 0;
  while (from < n) {
    const auto* cr = static_cast<const char*>(std::memchr(p + from, '\r', n - from));
    if (cr == nullptr) break;
    const auto at = static_cast<std::size_t>(cr - p);
    if (at + 1 < n && p[at + 1] == '\n') {
      if (!piece(text.substr(start, at - start))) return;
      start = from = at + 2;
    } else {
      from = at + 1;
    }
  }
  if (start < n) piece(text.substr(start));
}

std::string joinPieces(const std::vector<std::string>& pieces, std::size_t first,
                       std::size_t count, std::string_view sep = "|");

// Command recognition: the text begins with the token, byte for byte.
bool hasToken(std::string_view text, std::string_view token);

// Every occurrence of `token` deleted from `text`, in one pass from the
// left; a match never starts inside a GBK double-byte character.
std::string removeAll(std::string_view text, std::string_view token);

// printf "%.13g" in the "C" locale, whatever the process locale says.
std::string formatAmount(double value);

// The leading numeric part of a text: optional blanks, sign, decimal digits
// with an optional fraction and exponent. Not a number -> 0; "inf", "nan"
// and hexadecimal forms are not numbers here, and the locale is ignored.
double parseAmount(std::string_view text);

// Integers as they travel: decimal digits, "-" for a negative value, nothing
// else around them. Nothing when the text is not exactly that or overflows.
std::optional<std::int64_t> parseInteger(std::string_view text);
std::string formatInteger(std::int64_t value);

}  // namespace proto

/*
 * Splits, joins, strips and reads GBK byte strings as they are, with no conversion. The splitters
 * copy the views that forEachPiece and forEachRow hand out, so the separator rules live in those
 * templates, and removeAll walks by charLength to keep to the same character borders. Amounts go
 * through std::to_chars and std::from_chars, which ignore the process locale. Nothing is kept
 * between calls.
 */
#include "protocol/gbk_text.h"

#include <charconv>

namespace proto {

namespace {

// Returns the index just past the number, leading blanks included, so "1.5e3kg" gives 5. Without a
// digit it returns the end of the blanks, which parseAmount sees as an empty range.
std::size_t amountPrefixLength(std::string_view text) {
  std::size_t i = 0;
  const auto digitsAt = [&](std::size_t& p) {
    const std::size_t from = p;
    while (p < text.size() && text[p] >= '0' && text[p] <= '9') ++p;
    return p - from;
  };
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  const std::size_t numberStart = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = digitsAt(i);
  if (i < text.size() && text[i] == '.') {
    // `p` runs ahead on trial and `i` follows only if a digit stands on either side of the point:
    // "5." and ".5" are taken, a lone "." is not.
    std::size_t p = i + 1;
    const std::size_t fraction = digitsAt(p);
    if (digits + fraction > 0) {
      i = p;
      digits += fraction;
    }
  }
  if (digits == 0) return numberStart;  // nothing numeric
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t p = i + 1;
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) ++p;
    // An exponent without digits stays outside the number: "12e+" ends after "12".
    if (digitsAt(p) > 0) i = p;
  }
  return i;
}

}  // namespace

std::string textFromBytes(std::string_view bytes) {
  const auto zero = bytes.find('\0');
  return std::string(zero == std::string_view::npos ? bytes : bytes.substr(0, zero));
}

std::vector<std::string> splitText(std::string_view text, char sep) {
  std::vector<std::string> pieces;
  forEachPiece(text, sep, [&](std::string_view piece) {
    pieces.emplace_back(piece);
    return true;
  });
  return pieces;
}

std::vector<std::string> splitRows(std::string_view text) {
  std::vector<std::string> rows;
  forEachRow(text, [&](std::string_view row) {
    rows.emplace_back(row);
    return true;
  });
  return rows;
}

std::string joinPieces(const std::vector<std::string>& pieces, std::size_t first, std::size_t count,
                       std::string_view sep) {
  std::string out;
  // A range running past the last piece is cut there: first 1, count 5 of three pieces joins
  // pieces 1 and 2.
  const std::size_t end = first + count < pieces.size() ? first + count : pieces.size();
  for (std::size_t i = first; i < end; ++i) {
    if (i != first) out += sep;
    out += pieces[i];
  }
  return out;
}

bool hasToken(std::string_view text, std::string_view token) { return text.starts_with(token); }

std::string removeAll(std::string_view text, std::string_view token) {
  // An empty token would match everywhere and advance by nothing, so the loop below would never
  // end.
  if (token.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (text.compare(i, token.size(), token) == 0) {
      i += token.size();
    } else {
      // Whole characters are stepped over, so with token "|" the pair 0x81 0x7C is kept intact.
      const std::size_t n = charLength(text, i);
      out.append(text.substr(i, n));
      i += n;
    }
  }
  return out;
}

std::string formatAmount(double value) {
  // "%.13g" as printf writes it in the "C" locale: printf itself would follow
  // the process locale, which a Qt program takes from the environment, and
  // write "99,9" under a decimal-comma locale.
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 13);
  return std::string(buf, r.ec == std::errc() ? r.ptr : buf);
}

double parseAmount(std::string_view text) {
  // A plain decimal number only: no "inf", "nan" or hexadecimal forms, and
  // the same reading whatever the process locale says about decimal points.
  const std::size_t end = amountPrefixLength(text);
  std::size_t begin = 0;
  while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
  if (begin == end) return 0.0;
  bool negative = false;
  // from_chars accepts no "+", so the sign is taken off here and applied at the end.
  if (text[begin] == '+' || text[begin] == '-') {
    negative = text[begin] == '-';
    ++begin;
  }
  double value = 0.0;
  const auto r = std::from_chars(text.data() + begin, text.data() + end, value, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range) {
    // Underflow reads as 0; an overflowing amount is no amount at all.
    value = 0.0;
  } else if (r.ec != std::errc()) {
    return 0.0;
  }
  if (value == 0.0) return 0.0;  // never "-0"
  return negative ? -value : value;
}

std::optional<std::int64_t> parseInteger(std::string_view text) {
  std::int64_t value = 0;
  if (text.empty() || text.front() == '+') return std::nullopt;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  // The pointer check refuses trailing bytes: "12a" yields 12 but stops at the "a".
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string formatInteger(std::int64_t value) { return std::to_string(value); }

}  // namespace proto

#include "desk/orderlist/filter_texts.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "desk/orderlist/every_core.h"
#include "desk/orderlist/order_list_columns.h"
#include "desk/orderlist/order_store.h"
#include "platform/gbk.h"

namespace desk {
namespace {

// Between folded columns: no typed text holds it, so no match spans two.
constexpr char kColumnGap = 0x1F;

char16_t folded(char16_t u) {
  if (u >= 0xFF01 && u <= 0xFF5E) u = static_cast<char16_t>(u - 0xFEE0);  // full-width ASCII
  if (u >= 'A' && u <= 'Z') u = static_cast<char16_t>(u + ('a' - 'A'));
  return u;
}

bool isPhoneGap(char16_t u) { return u == u' ' || u == u'-' || u == 0x3000; }

// Writes `c` at `o` as UTF-8; returns the end.
char* putUtf8(char32_t c, char* o) {
  if (c < 0x80) {
    *o++ = static_cast<char>(c);
  } else if (c < 0x800) {
    *o++ = static_cast<char>(0xC0 | (c >> 6));
    *o++ = static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *o++ = static_cast<char>(0xE0 | (c >> 12));
    *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *o++ = static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *o++ = static_cast<char>(0xF0 | (c >> 18));
    *o++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *o++ = static_cast<char>(0x80 | (c & 0x3F));
  }
  return o;
}

// `text` folded onto `out`; a surrogate pair as one character, a lone
// surrogate as itself, alike in rows and in the typed text.
void appendFolded(std::u16string_view text, bool phone, std::string& out) {
  const std::size_t at = out.size();
  out.resize(at + 3 * text.size());  // UTF-8 takes at most 3 bytes a UTF-16 unit
  char* o = out.data() + at;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t u = folded(text[i]);
    if (phone && isPhoneGap(u)) continue;
    if (u >= 0xD800 && u < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      o = putUtf8(0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (text[i + 1] - 0xDC00), o);
      ++i;
    } else {
      o = putUtf8(u, o);
    }
  }
  out.resize(static_cast<std::size_t>(o - out.data()));
}

// The UTF-16 text `column` shows for `order`, appended to `out`; the fields
// decoded one by one as the list does, without a QString for each.
void appendColumnText(const DeskOrder& order, int column, std::u16string& out) {
  const auto decode = [&](proto::OrderField field) {
    const std::string_view gbk = order.gbk(field);
    const std::size_t at = out.size();
    out.resize(at + gbk.size());
    // ASCII is itself in GBK: most numbers and names need no converter.
    if (std::all_of(gbk.begin(), gbk.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
      std::copy(gbk.begin(), gbk.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
    else
      out.resize(at + platform::gbkToUtf16(gbk, out.data() + at));
  };
  const OrderListColumn& c = kOrderListColumnTable[static_cast<std::size_t>(column)];
  switch (c.shows) {
    case ColumnShows::Field: decode(c.field); return;
    case ColumnShows::FullAddress:
      decode(proto::OrderField::Cities);
      decode(proto::OrderField::Districts);
      decode(proto::OrderField::Address);
      return;
    default: {
      const QString text = orderColumnText(order, column);
      out.append(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()));
    }
  }
}

}  // namespace

bool holds(std::string_view text, std::string_view part) {
  const std::size_t n = text.size(), m = part.size();
  if (m == 0) return true;
  if (m > n) return false;
  if (m == 1) return std::memchr(text.data(), part[0], n) != nullptr;
  const char* h = text.data();
  const char a = part[0], b = part[1];
  const auto rest = [&](std::size_t i) { return std::memcmp(h + i + 2, part.data() + 2, m - 2) == 0; };
  std::size_t i = 0;
#if defined(__SSE2__)
  // Sixteen places at a time where the first two bytes match.
  const __m128i first = _mm_set1_epi8(a), second = _mm_set1_epi8(b);
  for (; i + 17 <= n; i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + i));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + i + 1));
    unsigned mask = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(x, first), _mm_cmpeq_epi8(y, second))));
    while (mask) {
      const std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(mask));
      if (at + m <= n && rest(at)) return true;
      mask &= mask - 1;
    }
  }
#endif
  for (; i + m <= n; ++i)
    if (h[i] == a && h[i + 1] == b && rest(i)) return true;
  return false;
}

std::string foldedUtf8(const QString& text, bool phone) {
  std::string out;
  const std::u16string_view units(reinterpret_cast<const char16_t*>(text.utf16()),
                                  static_cast<std::size_t>(text.size()));
  appendFolded(units, phone, out);
  return out;
}

FilterTexts::FilterTexts(std::vector<int> textColumns, std::vector<int> phoneColumns)
    : textColumns_(std::move(textColumns)), phoneColumns_(std::move(phoneColumns)) {}

FilterTexts::Span FilterTexts::foldInto(const DeskOrder& order, std::string& out, std::u16string& scratch) const {
  const std::size_t start = out.size();
  const auto columns = [&](const std::vector<int>& list, bool phone) {
    for (int column : list) {
      scratch.clear();
      appendColumnText(order, column, scratch);
      appendFolded(scratch, phone, out);
      out += kColumnGap;
    }
  };
  columns(phoneColumns_, true);
  const std::size_t phonesEnd = out.size();
  columns(textColumns_, false);
  return {static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(phonesEnd - start),
          static_cast<std::uint32_t>(out.size() - start)};
}

void FilterTexts::foldChunk(const OrderStore& store, std::size_t chunk, std::string& scratch) {
  const int first = static_cast<int>(chunk << kChunkShift);
  const int end = std::min(rows_, first + (1 << kChunkShift));
  Chunk& c = chunks_[chunk];
  c.spans.reserve(static_cast<std::size_t>(end - first));
  scratch.clear();
  std::u16string units;
  for (int row = first; row < end; ++row) c.spans.push_back(foldInto(store.at(row), scratch, units));
  // Kept at its size: a chunk never grows (rows folded again go to extra_).
  c.bytes = scratch;
}

void FilterTexts::build(const OrderStore& store) {
  clear();
  rows_ = store.size();
  chunks_.resize((static_cast<std::size_t>(rows_) + (1u << kChunkShift) - 1) >> kChunkShift);
  // One scratch buffer a thread, reused for the chunks it takes; the
  // calling thread's is given back after.
  const auto scratch = []() -> std::string& {
    thread_local std::string bytes;
    return bytes;
  };
  onEveryPiece(chunks_.size(), [&](std::size_t chunk) { foldChunk(store, chunk, scratch()); });
  std::string().swap(scratch());
  built_ = true;
}

void FilterTexts::clear() {
  std::vector<Chunk>().swap(chunks_);
  std::string().swap(extra_);
  rows_ = 0;
  built_ = false;
}

void FilterTexts::fold(int row, const DeskOrder& order) {
  if (!built_ || row < 0 || row > rows_) return;
  std::u16string scratch;
  Span span = foldInto(order, extra_, scratch);
  span.at |= kElsewhere;
  if (row < rows_) {
    chunks_[chunkOf(row)].spans[static_cast<std::size_t>(row) & ((1u << kChunkShift) - 1)] = span;
    return;
  }
  if (chunkOf(row) == chunks_.size()) chunks_.emplace_back();
  chunks_[chunkOf(row)].spans.push_back(span);
  ++rows_;
}

}  // namespace desk

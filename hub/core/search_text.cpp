#include "hub/core/search_text.h"

#include <cstring>

#include "protocol/gbk_text.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace hub {
namespace {

// GBK row A3 holds the full-width forms of ASCII: A3B0..A3B9 the digits,
// A3C1..A3DA and A3E1..A3FA the letters.
std::optional<char> fullWidthAscii(unsigned char lead, unsigned char trail) {
  if (lead != 0xA3) return std::nullopt;
  if (trail >= 0xB0 && trail <= 0xB9) return static_cast<char>('0' + (trail - 0xB0));
  if (trail >= 0xC1 && trail <= 0xDA) return static_cast<char>('a' + (trail - 0xC1));
  if (trail >= 0xE1 && trail <= 0xFA) return static_cast<char>('a' + (trail - 0xE1));
  return std::nullopt;
}

template <typename Take>
void forEachFolded(std::string_view gbk, Take take) {
  for (std::size_t i = 0; i < gbk.size();) {
    const std::size_t n = proto::charLength(gbk, i);
    const auto b = static_cast<unsigned char>(gbk[i]);
    if (n == 2) {
      if (auto ascii = fullWidthAscii(b, static_cast<unsigned char>(gbk[i + 1])))
        take(*ascii);
      else
        take(gbk.substr(i, 2));
    } else if (b < 0x20) {
      take(' ');
    } else if (b >= 'A' && b <= 'Z') {
      take(static_cast<char>(b - 'A' + 'a'));
    } else {
      take(static_cast<char>(b));
    }
    i += n;
  }
}

struct Appender {
  std::string& out;
  void operator()(char c) const { out += c; }
  void operator()(std::string_view s) const { out.append(s); }
};

}  // namespace

std::string foldForSearch(std::string_view gbk) {
  std::string out;
  out.reserve(gbk.size());
  forEachFolded(gbk, Appender{out});
  return out;
}

std::string phoneDigits(std::string_view gbk) {
  std::string out;
  struct Digits {
    std::string& out;
    void operator()(char c) const {
      if (c >= '0' && c <= '9') out += c;
    }
    void operator()(std::string_view) const {}
  };
  forEachFolded(gbk, Digits{out});
  return out;
}

std::optional<std::string> phoneOfQuery(std::string_view folded) {
  std::string digits;
  for (char c : folded) {
    if (c == ' ' || c == '-') continue;
    if (c < '0' || c > '9') return std::nullopt;
    digits += c;
  }
  if (digits.empty()) return std::nullopt;
  return digits;
}

bool startsCharacter(std::string_view field, std::size_t at) {
  std::size_t i = 0;
  while (i < at) i += proto::charLength(field, i);
  return i == at;
}

const char* NeedleFinder::find(const char* from, const char* to) const {
  const std::size_t n = needle_.size();
  if (n == 0) return from;
  if (to - from < static_cast<std::ptrdiff_t>(n)) return nullptr;
  const char* const needle = needle_.data();
  if (n == 1) return static_cast<const char*>(std::memchr(from, needle[0], static_cast<std::size_t>(to - from)));
  const char* p = from;
#if defined(__SSE2__)
  const __m128i first = _mm_set1_epi8(needle[0]);
  const __m128i last = _mm_set1_epi8(needle[n - 1]);
  while (to - p >= static_cast<std::ptrdiff_t>(16 + n - 1)) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n - 1));
    auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
    while (mask != 0) {
      const int bit = __builtin_ctz(mask);
      if (std::memcmp(p + bit + 1, needle + 1, n - 2) == 0) return p + bit;
      mask &= mask - 1;
    }
    p += 16;
  }
#endif
  for (const char* stop = to - n; p <= stop; ++p)
    if (p[0] == needle[0] && p[n - 1] == needle[n - 1] && std::memcmp(p, needle, n) == 0) return p;
  return nullptr;
}

}  // namespace hub

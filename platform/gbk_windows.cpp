#include "platform/gbk.h"

// Windows has no ICU for us: code page 936 through the system's own
// converter. MultiByteToWideChar fails a whole buffer on one bad sequence,
// so both directions are tables built once from the system's answers for
// every character, and the loops below replace character by character as
// ICU's "GBK" does on Linux (tests compare the two over every 1- and 2-byte
// sequence and every BMP character).
#include <windows.h>

#include <array>
#include <memory>

namespace platform {
namespace {

constexpr UINT kCodePage = 936;
// Code page 936 maps the lone byte 0xFF to this private-use character on
// Windows and in ICU; Wine's table has no entry for it.
constexpr char16_t kByteFF = 0xF8F5;

bool isLead(unsigned char b) { return b >= 0x81 && b <= 0xFE; }
bool isTrail(unsigned char b) { return b >= 0x40 && b <= 0xFE && b != 0x7F; }

// A character GBK lacks becomes "?", except these, which ICU's converter
// drops (Unicode's default-ignorable code points: soft hyphen, zero-width
// and direction marks, variation selectors, ...); both say "not exact".
bool isDefaultIgnorable(char32_t c) {
  return c == 0x00AD || c == 0x034F || c == 0x061C || c == 0x115F || c == 0x1160 || (c >= 0x17B4 && c <= 0x17B5) ||
         (c >= 0x180B && c <= 0x180F) || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2060 && c <= 0x206F) || c == 0x3164 || (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF ||
         c == 0xFFA0 || (c >= 0xFFF0 && c <= 0xFFF8) || (c >= 0x1BCA0 && c <= 0x1BCA3) ||
         (c >= 0x1D173 && c <= 0x1D17A) || (c >= 0xE0000 && c <= 0xE0FFF);
}

struct Tables {
  std::array<char16_t, 256> single{};   // 0: no character
  std::array<char16_t, 65536> pair{};   // lead << 8 | trail; 0: no character
  std::array<std::uint16_t, 65536> back{};  // a character's bytes (one: < 0x100); 0: none
  std::array<bool, 65536> hasBack{};

  Tables() {
    for (int b = 0; b < 0x100; ++b) {
      if (isLead(static_cast<unsigned char>(b))) continue;
      const char in = static_cast<char>(b);
      wchar_t out[2];
      if (MultiByteToWideChar(kCodePage, MB_ERR_INVALID_CHARS, &in, 1, out, 2) == 1) single[b] = out[0];
    }
    single[0xFF] = kByteFF;
    for (int lead = 0x81; lead <= 0xFE; ++lead)
      for (int trail = 0x40; trail <= 0xFE; ++trail) {
        if (trail == 0x7F) continue;
        const char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        wchar_t out[2];
        if (MultiByteToWideChar(kCodePage, MB_ERR_INVALID_CHARS, in, 2, out, 2) == 1 &&
            !(out[0] >= 0xD800 && out[0] <= 0xDFFF))
          pair[lead << 8 | trail] = out[0];
      }
    // Back from Unicode only where the system's answer reads back as the
    // same character: no best-fit look-alikes.
    for (int u = 1; u < 0x10000; ++u) {
      if (u >= 0xD800 && u <= 0xDFFF) continue;
      const wchar_t in = static_cast<wchar_t>(u);
      char out[4];
      BOOL usedDefault = FALSE;
      const int n = WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, &in, 1, out, sizeof out, nullptr,
                                        &usedDefault);
      if (usedDefault) continue;
      const auto b0 = static_cast<unsigned char>(out[0]);
      if (n == 1 && !isLead(b0) && single[b0] == u) {
        back[u] = b0;
        hasBack[u] = true;
      } else if (n == 2 && isLead(b0) && pair[b0 << 8 | static_cast<unsigned char>(out[1])] == u) {
        back[u] = static_cast<std::uint16_t>(b0 << 8 | static_cast<unsigned char>(out[1]));
        hasBack[u] = true;
      }
    }
    back[kByteFF] = 0xFF;
    hasBack[kByteFF] = true;
    hasBack[0] = true;
  }
};

const Tables& tables() {
  static const auto t = std::make_unique<Tables>();
  return *t;
}

}  // namespace

std::size_t gbkToUtf16(std::string_view gbk, char16_t* out, bool* exact) {
  const Tables& t = tables();
  bool clean = true;
  char16_t* o = out;
  for (std::size_t i = 0; i < gbk.size();) {
    const auto b = static_cast<unsigned char>(gbk[i]);
    if (!isLead(b)) {
      const char16_t c = t.single[b];
      if (c == 0 && b != 0) clean = false;
      *o++ = c == 0 && b != 0 ? u'\uFFFD' : c;
      ++i;
      continue;
    }
    if (i + 1 == gbk.size()) {  // a lead byte cut off at the end
      *o++ = u'\uFFFD';
      clean = false;
      break;
    }
    const auto trail = static_cast<unsigned char>(gbk[i + 1]);
    const char16_t c = t.pair[b << 8 | trail];
    if (c != 0) {
      *o++ = c;
      i += 2;
    } else {
      // A pair of valid form that maps to nothing is one character gone;
      // a byte that cannot follow a lead starts the next character.
      *o++ = u'\uFFFD';
      clean = false;
      i += isTrail(trail) ? 2 : 1;
    }
  }
  if (exact) *exact = clean;
  return static_cast<std::size_t>(o - out);
}

std::u16string gbkToUtf16(std::string_view gbk, bool* exact) {
  std::u16string out(gbk.size(), u'\0');
  out.resize(gbkToUtf16(gbk, out.data(), exact));
  return out;
}

std::string utf16ToGbk(std::u16string_view text, bool* exact) {
  const Tables& t = tables();
  bool clean = true;
  std::string out;
  out.reserve(text.size() * 2);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDFFF) {
      // No character beyond the BMP is in GBK: a pair is one "?".
      char32_t cp = c;
      if (c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
        cp = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
      if (!isDefaultIgnorable(cp)) out += '?';
      clean = false;
    } else if (!t.hasBack[c]) {
      if (!isDefaultIgnorable(c)) out += '?';
      clean = false;
    } else if (t.back[c] > 0xFF) {
      out += static_cast<char>(t.back[c] >> 8);
      out += static_cast<char>(t.back[c] & 0xFF);
    } else {
      out += static_cast<char>(t.back[c]);
    }
  }
  if (exact) *exact = clean;
  return out;
}

namespace {

// UTF-8 to UTF-16 with U+FFFD for bytes that are no UTF-8, as ICU's
// u_strFromUTF8WithSub does (one per maximal bad subsequence).
std::u16string fromUtf8(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      out += static_cast<char16_t>(b);
      ++i;
      continue;
    }
    int need = 0;
    char32_t cp = 0, min = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) need = 1, cp = b & 0x1F, min = 0x80;
    else if (b >= 0xE0 && b <= 0xEF) {
      need = 2, cp = b & 0x0F, min = 0x800;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      need = 3, cp = b & 0x07, min = 0x10000;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    }
    std::size_t j = i + 1;
    bool ok = need > 0;
    for (int k = 0; ok && k < need; ++k, ++j) {
      if (j >= s.size()) { ok = false; break; }
      const auto c = static_cast<unsigned char>(s[j]);
      if (c < (k == 0 ? lo : 0x80) || c > (k == 0 ? hi : 0xBF)) { ok = false; break; }
      cp = cp << 6 | (c & 0x3F);
    }
    if (!ok || cp < min) {
      out += u'\uFFFD';
      i = j > i + 1 ? j : i + 1;
      continue;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
    i = j;
  }
  return out;
}

std::string toUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size() * 3);
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00);
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | cp >> 6);
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | cp >> 12);
      out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | cp >> 18);
      out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

}  // namespace

std::string gbkToUtf8(std::string_view gbk, bool* exact) { return toUtf8(gbkToUtf16(gbk, exact)); }

std::string utf8ToGbk(std::string_view utf8, bool* exact) { return utf16ToGbk(fromUtf8(utf8), exact); }

}  // namespace platform

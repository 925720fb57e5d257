#pragma once
// The one crossing between GBK bytes (code page 936, mapped as ICU's "GBK",
// which Qt uses too) and Unicode, for both programs and the tests. A byte
// sequence that is no GBK character becomes U+FFFD, and decoding goes on
// with the next byte that can start one (a lead byte cut off at the end is
// one U+FFFD, not dropped); a character GBK lacks becomes "?". `exact`,
// when given, is set to whether nothing had to be replaced.
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

std::u16string gbkToUtf16(std::string_view gbk, bool* exact = nullptr);
std::string utf16ToGbk(std::u16string_view text, bool* exact = nullptr);
std::string gbkToUtf8(std::string_view gbk, bool* exact = nullptr);
std::string utf8ToGbk(std::string_view utf8, bool* exact = nullptr);

// Decodes into `out`, which holds at least gbk.size() units (GBK never takes
// more UTF-16 units than bytes); returns the units written. For callers that
// decode many short texts into one buffer.
std::size_t gbkToUtf16(std::string_view gbk, char16_t* out, bool* exact = nullptr);

}  // namespace platform

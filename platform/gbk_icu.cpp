#include "platform/gbk.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ustring.h>

#include <stdexcept>

namespace platform {
namespace {

// Opening a converter costs far more than converting a short text, and a
// converter serves one thread at a time: one per thread. ICU's own
// substitution runs; the callbacks only note that it ran.
class Converter {
 public:
  Converter() {
    UErrorCode error = U_ZERO_ERROR;
    cnv_ = ucnv_open("GBK", &error);
    if (U_FAILURE(error)) throw std::runtime_error("ICU has no GBK converter");
    ucnv_setToUCallBack(cnv_, substitutedToUnicode, this, nullptr, nullptr, &error);
    ucnv_setFromUCallBack(cnv_, substitutedFromUnicode, this, nullptr, nullptr, &error);
  }
  ~Converter() { ucnv_close(cnv_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  std::size_t decode(std::string_view gbk, char16_t* out, bool* exact) {
    ucnv_resetToUnicode(cnv_);
    substituted_ = false;
    const char* source = gbk.data();
    UChar* target = out;
    UErrorCode error = U_ZERO_ERROR;
    ucnv_toUnicode(cnv_, &target, out + gbk.size(), &source, gbk.data() + gbk.size(), nullptr, true, &error);
    if (exact) *exact = U_SUCCESS(error) && !substituted_;
    return static_cast<std::size_t>(target - out);
  }

  std::string encode(std::u16string_view text, bool* exact) {
    ucnv_resetFromUnicode(cnv_);
    substituted_ = false;
    std::string out(text.size() * 2, '\0');  // at most two bytes a unit
    const UChar* source = text.data();
    char* target = out.data();
    UErrorCode error = U_ZERO_ERROR;
    ucnv_fromUnicode(cnv_, &target, out.data() + out.size(), &source, text.data() + text.size(), nullptr, true,
                     &error);
    out.resize(static_cast<std::size_t>(target - out.data()));
    if (exact) *exact = U_SUCCESS(error) && !substituted_;
    return out;
  }

 private:
  static bool substitutes(UConverterCallbackReason reason) { return reason <= UCNV_IRREGULAR; }

  static void U_CALLCONV substitutedToUnicode(const void* context, UConverterToUnicodeArgs* args, const char* bytes,
                                              int32_t length, UConverterCallbackReason reason, UErrorCode* error) {
    if (substitutes(reason)) static_cast<Converter*>(const_cast<void*>(context))->substituted_ = true;
    UCNV_TO_U_CALLBACK_SUBSTITUTE(nullptr, args, bytes, length, reason, error);
  }

  static void U_CALLCONV substitutedFromUnicode(const void* context, UConverterFromUnicodeArgs* args,
                                                const UChar* units, int32_t length, UChar32 codePoint,
                                                UConverterCallbackReason reason, UErrorCode* error) {
    if (substitutes(reason)) static_cast<Converter*>(const_cast<void*>(context))->substituted_ = true;
    UCNV_FROM_U_CALLBACK_SUBSTITUTE(nullptr, args, units, length, codePoint, reason, error);
  }

  UConverter* cnv_ = nullptr;
  bool substituted_ = false;
};

Converter& converter() {
  thread_local Converter c;
  return c;
}

}  // namespace

std::size_t gbkToUtf16(std::string_view gbk, char16_t* out, bool* exact) {
  return converter().decode(gbk, out, exact);
}

std::u16string gbkToUtf16(std::string_view gbk, bool* exact) {
  std::u16string out(gbk.size(), u'\0');
  out.resize(gbkToUtf16(gbk, out.data(), exact));
  return out;
}

std::string utf16ToGbk(std::u16string_view text, bool* exact) { return converter().encode(text, exact); }

std::string gbkToUtf8(std::string_view gbk, bool* exact) {
  const std::u16string text = gbkToUtf16(gbk, exact);
  std::string out(text.size() * 3, '\0');  // a BMP unit takes at most three bytes
  int32_t length = 0;
  UErrorCode error = U_ZERO_ERROR;
  u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &length, text.data(), static_cast<int32_t>(text.size()),
              &error);
  out.resize(U_SUCCESS(error) ? static_cast<std::size_t>(length) : 0);
  return out;
}

std::string utf8ToGbk(std::string_view utf8, bool* exact) {
  std::u16string text(utf8.size(), u'\0');
  int32_t length = 0;
  UErrorCode error = U_ZERO_ERROR;
  // Bytes that are no UTF-8 become U+FFFD, which GBK lacks in turn.
  u_strFromUTF8WithSub(text.data(), static_cast<int32_t>(text.size()), &length, utf8.data(),
                       static_cast<int32_t>(utf8.size()), 0xFFFD, nullptr, &error);
  text.resize(U_SUCCESS(error) ? static_cast<std::size_t>(length) : 0);
  return utf16ToGbk(text, exact);
}

}  // namespace platform

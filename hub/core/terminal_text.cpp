#include "hub/core/terminal_text.h"

#include <iconv.h>

#include <cerrno>

namespace hub {

std::string gbkToUtf8(std::string_view gbk) {
  // CP936 is glibc's name for the Windows code page (GBK plus the euro sign).
  iconv_t cd = iconv_open("UTF-8", "CP936");
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(gbk);
  std::string out;
  out.resize(gbk.size() * 2 + 8);
  char* in = const_cast<char*>(gbk.data());
  std::size_t inLeft = gbk.size();
  char* dst = out.data();
  std::size_t outLeft = out.size();
  while (inLeft > 0) {
    if (iconv(cd, &in, &inLeft, &dst, &outLeft) != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) {
      std::size_t used = static_cast<std::size_t>(dst - out.data());
      out.resize(out.size() * 2);
      dst = out.data() + used;
      outLeft = out.size() - used;
      continue;
    }
    // Not GBK (or cut short): one replacement character, skip one byte.
    if (outLeft < 3) {
      std::size_t used = static_cast<std::size_t>(dst - out.data());
      out.resize(out.size() + 16);
      dst = out.data() + used;
      outLeft = out.size() - used;
    }
    *dst++ = '\xEF';
    *dst++ = '\xBF';
    *dst++ = '\xBD';
    outLeft -= 3;
    ++in;
    --inLeft;
  }
  out.resize(static_cast<std::size_t>(dst - out.data()));
  iconv_close(cd);
  return out;
}

}  // namespace hub

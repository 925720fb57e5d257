#include "tests/support/gbk_text.h"

#include <iconv.h>

#include <stdexcept>

namespace testsupport {
namespace {

std::string convert(const char* to, const char* from, std::string_view in) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open");
  std::string out(in.size() * 4 + 4, '\0');
  char* src = const_cast<char*>(in.data());
  std::size_t srcLeft = in.size();
  char* dst = out.data();
  std::size_t dstLeft = out.size();
  std::size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
  iconv_close(cd);
  if (rc == static_cast<std::size_t>(-1)) throw std::runtime_error("text not convertible");
  out.resize(out.size() - dstLeft);
  return out;
}

}  // namespace

std::string gbk(std::string_view utf8) { return convert("CP936", "UTF-8", utf8); }
std::string utf8(std::string_view gbk) { return convert("UTF-8", "CP936", gbk); }

}  // namespace testsupport

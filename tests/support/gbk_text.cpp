#include "tests/support/gbk_text.h"

#include <stdexcept>

#include "platform/gbk.h"

namespace testsupport {

// A literal that does not convert exactly is a mistake in the test.
std::string gbk(std::string_view utf8) {
  bool exact = false;
  std::string out = platform::utf8ToGbk(utf8, &exact);
  if (!exact) throw std::runtime_error("test literal not convertible to GBK");
  return out;
}

std::string utf8(std::string_view gbk) {
  bool exact = false;
  std::string out = platform::gbkToUtf8(gbk, &exact);
  if (!exact) throw std::runtime_error("text not convertible from GBK");
  return out;
}

}  // namespace testsupport

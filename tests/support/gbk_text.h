#pragma once
// Test literals are written in UTF-8; the system's texts are GBK.
#include <string>
#include <string_view>

namespace testsupport {

std::string gbk(std::string_view utf8);
std::string utf8(std::string_view gbk);

}  // namespace testsupport

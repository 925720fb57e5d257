#pragma once
// GBK (code page 936) to UTF-8 for a terminal or a log file; bytes that are
// not GBK become U+FFFD rather than being dropped.
#include <string>
#include <string_view>

namespace hub {

std::string gbkToUtf8(std::string_view gbk);

}  // namespace hub

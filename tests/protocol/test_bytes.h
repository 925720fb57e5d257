#pragma once
// Test helpers: byte strings written as hexadecimal, and GBK samples.
#include <string>
#include <string_view>

namespace prototest {

// 億 in GBK: its trail byte is "|".
inline const std::string kYi = "\x83\x7c";
// The key text delivered with the system, 青松白鹤5172 in GBK.
inline const std::string kDeliveredKey = "\xc7\xe0\xcb\xc9\xb0\xd7\xba\xd7" "5172";

inline std::string unhex(std::string_view hex) {
  std::string out;
  auto nibble = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    if (hex[i] == ' ') { --i; continue; }
    out += static_cast<char>(nibble(hex[i]) << 4 | nibble(hex[i + 1]));
  }
  return out;
}

inline std::string hex(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

}  // namespace prototest

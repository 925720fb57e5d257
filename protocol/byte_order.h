#pragma once
// The signed 32-bit little-endian fields of chunk headers and cipher blocks.
#include <cstdint>

namespace proto::detail {

inline void putLe32(char* out, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((u >> (8 * i)) & 0xff);
}

inline std::int32_t getLe32(const char* in) {
  std::uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= std::uint32_t(static_cast<unsigned char>(in[i])) << (8 * i);
  return static_cast<std::int32_t>(u);
}

}  // namespace proto::detail

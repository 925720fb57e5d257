// Writes what platform/gbk makes of every 1- and 2-byte sequence and of
// every BMP character (and a few UTF-8 texts) to the file named first, one
// record each: the input's index, the output's length and units, whether
// it was exact. Built for Linux (ICU) and for Windows (code page 936), the
// two files must be equal byte for byte.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/gbk.h"

namespace {

void put(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i) & 0xFF);
}

void decoded(std::string& out, std::uint32_t index, const std::string& gbk) {
  bool exact = false;
  const std::u16string text = platform::gbkToUtf16(gbk, &exact);
  put(out, index);
  put(out, static_cast<std::uint32_t>(text.size()) | (exact ? 0x80000000u : 0));
  for (char16_t c : text) put(out, c);
}

void encoded(std::string& out, std::uint32_t index, const std::string& bytes, bool exact) {
  put(out, index);
  put(out, static_cast<std::uint32_t>(bytes.size()) | (exact ? 0x80000000u : 0));
  for (unsigned char b : bytes) put(out, b);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gbk_table OUTPUT\n");
    return 2;
  }
  std::string out;
  out.reserve(8 << 20);
  for (std::uint32_t b = 0; b < 0x100; ++b) decoded(out, b, std::string(1, static_cast<char>(b)));
  for (std::uint32_t p = 0; p < 0x10000; ++p)
    decoded(out, 0x100 + p, std::string{static_cast<char>(p >> 8), static_cast<char>(p & 0xFF)});
  for (std::uint32_t u = 0; u < 0x10000; ++u) {
    bool exact = false;
    const std::string bytes = platform::utf16ToGbk(std::u16string(1, static_cast<char16_t>(u)), &exact);
    encoded(out, 0x20000 + u, bytes, exact);
  }
  const std::vector<std::string> utf8 = {
      "订单｜億 € 　abc", "a\xF0\x9F\x98\x80" "b", "\xC0\xAF", "\xE4\xB8", "\xED\xA0\x80", "\xF4\x90\x80\x80",
      "\xE4\xB8\xADx\x80y", "\xFF\xFE", std::string("a\0b", 3), "a\xF3\xA0\x80\x81" "b", "x\xC2\xADy"};
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    bool exact = false;
    const std::string bytes = platform::utf8ToGbk(utf8[i], &exact);
    encoded(out, 0x30000 + static_cast<std::uint32_t>(i), bytes, exact);
  }
  std::FILE* f = std::fopen(argv[1], "wb");
  if (!f || std::fwrite(out.data(), 1, out.size(), f) != out.size() || std::fclose(f) != 0) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}

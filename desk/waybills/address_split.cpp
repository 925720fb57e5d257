#include "desk/waybills/address_split.h"

#include <string>
#include <vector>

#include "desk/core/gbk.h"

namespace desk {

std::size_t firstLineBytes(std::string_view gbk, std::size_t width) {
  if (gbk.size() <= width) return gbk.size();
  std::size_t oneByteSteps = 0;
  for (std::size_t i = 0; i < width;) {
    if (static_cast<unsigned char>(gbk[i]) > 0x80) {
      i += 2;
    } else {
      ++oneByteSteps;
      ++i;
    }
  }
  return oneByteSteps % 2 == 1 ? width - 1 : width;
}

AddressLines splitAddress(const QString& address, std::size_t width) {
  // Encode character by character so a byte offset maps back to a position
  // in the displayed text (GBK is stateless: the pieces concatenate to the
  // whole encoding).
  std::string bytes;
  std::vector<std::size_t> endOfChar;  // byte offset after each QChar
  endOfChar.reserve(static_cast<std::size_t>(address.size()));
  for (qsizetype i = 0; i < address.size(); ++i) {
    qsizetype n = address[i].isHighSurrogate() && i + 1 < address.size() ? 2 : 1;
    bytes += toGbk(address.mid(i, n));
    for (qsizetype k = 0; k < n; ++k) endOfChar.push_back(bytes.size());
    i += n - 1;
  }
  const std::size_t cut = firstLineBytes(bytes, width);
  qsizetype chars = 0;
  while (chars < address.size() && endOfChar[static_cast<std::size_t>(chars)] <= cut) ++chars;
  return {address.left(chars), address.mid(chars)};
}

}  // namespace desk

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

namespace {

// A house number, a room or a building's name in Latin letters ("2509",
// "A座", "5-2-301", "#3"): one run, never split over two lines.
bool inRun(QChar c) { return c.unicode() < 0x80 && (c.isLetterOrNumber() || c == u'-' || c == u'#'); }

// Words of an address a reader takes in at once.
constexpr const char16_t* kAddressWords[] = {u"单元", u"小区", u"大厦", u"花园", u"公寓", u"广场", u"新村",
                                             u"街道", u"社区", u"新区", u"大道", u"村委", u"宿舍", u"商城"};

}  // namespace

qsizetype readableCut(const QString& address, qsizetype cut) {
  if (cut <= 0 || cut >= address.size()) return cut;
  if (inRun(address[cut - 1]) && inRun(address[cut])) {
    qsizetype start = cut;
    while (start > 0 && inRun(address[start - 1])) --start;
    // A run that fills the whole line is cut where it must be.
    if (start > 0) cut = start;
  }
  for (const char16_t* word : kAddressWords)
    if (cut >= 1 && cut - 1 > 0 && address.mid(cut - 1, 2) == QStringView(word)) return cut - 1;
  return cut;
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
  chars = readableCut(address, chars);
  return {address.left(chars), address.mid(chars)};
}

}  // namespace desk

#pragma once
// A waybill prints an address on two lines; the first holds at most a
// courier's width in GBK bytes and never ends inside a two-byte character.
#include <QString>
#include <cstddef>
#include <string_view>

namespace desk {

// Length in bytes of the first line. Up to `width` bytes the whole address
// fits. Otherwise the first `width` bytes are walked, stepping two over a
// byte above 0x80 and one over any other; an odd count of one-byte steps
// means the last byte opens a two-byte character and is left to line two.
// (That parity test finds the boundary only for an even width.)
std::size_t firstLineBytes(std::string_view gbk, std::size_t width);

struct AddressLines {
  QString first;
  QString second;  // all the rest, however long
};

// Where a line may end at or before character `cut`: never inside a run of
// digits and Latin letters (moved back to the run's start, unless the run
// fills the line) nor inside a two-character address word ("单元", "小区").
qsizetype readableCut(const QString& address, qsizetype cut);

// The split of a displayed text, measured in its GBK encoding, moved back
// to a readable place (readableCut); the lines keep the original
// characters, including any GBK cannot hold.
AddressLines splitAddress(const QString& address, std::size_t width);

}  // namespace desk

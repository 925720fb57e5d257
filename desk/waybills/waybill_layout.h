#pragma once
// Where each courier's pre-printed paper wants its texts. The tables are
// data (waybill_layout.cpp); the renderer and the forms only read them.
#include <array>
#include <span>
#include <string_view>

namespace desk {

enum class Courier { Ht, Lht, Ems, Sf };

// One piece of a printed text: a literal, a field's whole text, or one of
// the two lines of a field split as an address.
struct LayoutPiece {
  enum Kind { Literal, Field, FirstLine, SecondLine };
  Kind kind = Literal;
  std::string_view text;  // the literal, or the field's control name (UTF-8)
};

// A text printed with its top-left at (x, y) tenths of a millimetre from the
// top-left of the printable area, at `pt` points; its pieces are joined
// (unused pieces are empty literals).
struct LayoutRow {
  int pt = 0;
  int x = 0;
  int y = 0;
  std::array<LayoutPiece, 4> pieces{};
};

struct WaybillLayout {
  Courier courier;
  std::string_view documentName;  // the print job's name (UTF-8)
  double paperWidthMm;
  double paperHeightMm;
  int addressWidthBytes;  // first address line, GBK bytes
  std::span<const LayoutRow> rows;
};

const WaybillLayout& waybillLayout(Courier courier);

}  // namespace desk

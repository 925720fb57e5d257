#include <zint.h>

#include <memory>

#include "desk/waybills/barcode.h"

namespace desk {

bool barcodesBuiltIn() { return true; }

Barcode code128(std::string_view text) {
  Barcode code;
  if (text.empty()) return code;
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7e) return code;
  std::unique_ptr<zint_symbol, void (*)(zint_symbol*)> symbol(ZBarcode_Create(), ZBarcode_Delete);
  if (!symbol) return code;
  symbol->symbology = BARCODE_CODE128;
  symbol->show_hrt = 0;
  symbol->whitespace_width = 0;
  symbol->border_width = 0;
  symbol->scale = 1.0f;
  if (ZBarcode_Encode_and_Buffer_Vector(symbol.get(), reinterpret_cast<const unsigned char*>(text.data()),
                                        static_cast<int>(text.size()), 0) >= ZINT_ERROR)
    return code;
  const zint_vector* vector = symbol->vector;
  if (!vector || vector->width <= 0) return code;
  for (const zint_vector_rect* r = vector->rectangles; r; r = r->next)
    code.bars.push_back({r->x / vector->width, r->width / vector->width});
  code.modules = symbol->width;
  return code;
}

}  // namespace desk

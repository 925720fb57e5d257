#include "desk/waybills/barcode.h"

// A build without a barcode engine: the numbers print as text only.
namespace desk {

bool barcodesBuiltIn() { return false; }

Barcode code128(std::string_view) { return {}; }

}  // namespace desk

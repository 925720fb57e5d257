#include "desk/core/gbk.h"

#include "platform/gbk.h"

namespace desk {

QString fromGbk(std::string_view bytes) { return QString::fromStdU16String(platform::gbkToUtf16(bytes)); }

std::string toGbk(const QString& text) {
  return platform::utf16ToGbk(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                                  static_cast<std::size_t>(text.size())));
}

}  // namespace desk

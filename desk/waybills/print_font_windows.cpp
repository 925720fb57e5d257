#include "desk/waybills/print_font.h"

#include <QFontDatabase>

namespace desk {

QString preferredChineseSans() {
  // Both come with every Chinese Windows; YaHei's digits match its Chinese.
  for (const QString& family : {QStringLiteral("Microsoft YaHei"), QStringLiteral("SimSun")})
    if (QFontDatabase::hasFamily(family)) return family;
  return {};
}

}  // namespace desk

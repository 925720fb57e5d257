#include "desk/waybills/print_font.h"

#include <QFontDatabase>
#include <QGuiApplication>

namespace desk {

QFont waybillFont(const QString& family) {
  QFont font = QGuiApplication::font();
  const QString chosen = !family.isEmpty() && QFontDatabase::hasFamily(family) ? family
                                                                                 : preferredChineseSans();
  if (!chosen.isEmpty()) font.setFamilies({chosen});
  font.setWeight(QFont::Normal);
  font.setStyle(QFont::StyleNormal);
  // Unshaped, each character prints as the font's own glyph for it: a digit
  // looks the same beside Latin letters as beside Chinese, and a PDF maps
  // every glyph back to its character (Qt leaves substituted ones unmapped).
  font.setStyleStrategy(QFont::PreferNoShaping);
  return font;
}

}  // namespace desk

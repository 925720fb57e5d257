#include "desk/waybills/print_font.h"

#include <fontconfig/fontconfig.h>

#include <QFontDatabase>
#include <QGuiApplication>

namespace desk {

namespace {

QString preferredChineseSans() {
  QString family;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif:lang=zh-cn"));
  if (!pattern) return family;
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
    FcChar8* name = nullptr;
    FcCharSet* chars = nullptr;
    // fontconfig answers with its best font even when none has Chinese.
    if (FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch &&
        FcPatternGetCharSet(match, FC_CHARSET, 0, &chars) == FcResultMatch &&
        FcCharSetHasChar(chars, U'中') && FcCharSetHasChar(chars, U'0'))
      family = QString::fromUtf8(reinterpret_cast<const char*>(name));
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return family;
}

}  // namespace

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

#include "desk/orders/spreadsheet_calc_fonts.h"

namespace desk {

namespace {

struct FontAlias {
  const char* windowsName;
  const char* installed;
};

// Song-style faces to the serif, the others to the sans-serif Noto CJK.
constexpr FontAlias kAliases[] = {
    {"宋体", "Noto Serif CJK SC"},      {"SimSun", "Noto Serif CJK SC"},
    {"新宋体", "Noto Serif CJK SC"},    {"NSimSun", "Noto Serif CJK SC"},
    {"仿宋", "Noto Serif CJK SC"},      {"FangSong", "Noto Serif CJK SC"},
    {"楷体", "Noto Serif CJK SC"},      {"KaiTi", "Noto Serif CJK SC"},
    {"黑体", "Noto Sans CJK SC"},       {"SimHei", "Noto Sans CJK SC"},
    {"微软雅黑", "Noto Sans CJK SC"},   {"Microsoft YaHei", "Noto Sans CJK SC"},
};

QByteArray escaped(const QString& text) { return text.toHtmlEscaped().toUtf8(); }

}  // namespace

QByteArray windowsChineseFontAliases(const QString& baseConfig) {
  const QString base = baseConfig.isEmpty() ? QStringLiteral("/etc/fonts/fonts.conf") : baseConfig;
  QByteArray xml =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
      "  <include ignore_missing=\"yes\">" + escaped(base) + "</include>\n";
  for (const FontAlias& alias : kAliases)
    xml += QByteArray("  <alias binding=\"same\"><family>") + alias.windowsName + "</family><prefer><family>" +
           alias.installed + "</family></prefer></alias>\n";
  return xml + "</fontconfig>\n";
}

}  // namespace desk

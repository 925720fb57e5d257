#pragma once
// The desk's window font: 宋体 9 pt as on the shop's PCs, with CJK fallbacks
// of the same metrics elsewhere, so 13-digit order numbers fit their
// columns.
#include <QFont>
#include <QStringList>

namespace desk {

inline QFont deskFont() {
  QFont font;
  font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("Noto Sans CJK SC"),
                    QStringLiteral("WenQuanYi Micro Hei")});
  font.setPointSize(9);
  return font;
}

}  // namespace desk

#pragma once
// Calc keeps a cell's Chinese font name only when the name resolves to a
// font that has Chinese glyphs; otherwise opening and saving a workbook made
// on Windows replaces "宋体" by Calc's default. A fontconfig file that maps
// the Windows Chinese font names to installed CJK fonts keeps them intact.
#include <QByteArray>
#include <QString>

namespace desk {

// A fontconfig configuration: everything of `baseConfig` (the system's
// fonts.conf when empty) plus the Windows Chinese font aliases.
QByteArray windowsChineseFontAliases(const QString& baseConfig);

}  // namespace desk

#pragma once
// The font waybills print in. The layouts were made for a Chinese system
// font whose digits and Latin letters match its Chinese; a Latin family
// with a CJK fallback prints them larger and on another baseline.
#include <QFont>
#include <QString>

namespace desk {

// `family` (the desk's PRINTFONT) when it is installed, otherwise the CJK
// sans of preferredChineseSans() (Noto Sans CJK SC on Debian), at normal
// weight. Without any CJK font, the GUI font.
QFont waybillFont(const QString& family = {});

// The system's Chinese sans with its own digits: fontconfig's choice for
// Simplified Chinese on Linux; on Windows, which has no fontconfig, the
// first installed of "Microsoft YaHei" and "SimSun". Empty when none.
QString preferredChineseSans();

}  // namespace desk

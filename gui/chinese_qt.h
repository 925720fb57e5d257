#pragma once
// Qt's own texts (message-box buttons, file and print dialogs, the calendar)
// in Chinese, as the agents read everything else.
#include <QString>

namespace gui {

// Loads Qt's zh_CN translations from dir (default: Qt's translations
// directory) into the running application, fills the few gaps they leave
// (QtTextGaps, ChineseDialogs) and makes zh_CN the default locale for dates
// and calendars; call before any window is built. Without the translation
// files nothing changes and it returns false.
bool useChineseQtTexts(const QString& dir = {});

}  // namespace gui

#include "desk/core/window_memory.h"

#include <QHeaderView>
#include <QSettings>
#include <QWidget>

namespace desk {

QString WindowMemory::defaultFile() {
  return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("orderdesk"), QStringLiteral("orderdesk"))
      .fileName();
}

bool WindowMemory::restore(QWidget& window, QHeaderView& columns, int& split) const {
  QSettings settings(file_, QSettings::IniFormat);
  const bool placed = window.restoreGeometry(settings.value(kGeometryKey).toByteArray());
  columns.restoreState(settings.value(kColumnsKey).toByteArray());
  bool read = false;
  const int kept = settings.value(kSplitKey).toInt(&read);
  if (read) split = kept;
  return placed;
}

void WindowMemory::save(const QWidget& window, const QHeaderView& columns, int split) const {
  QSettings settings(file_, QSettings::IniFormat);
  settings.setValue(kGeometryKey, window.saveGeometry());
  settings.setValue(kColumnsKey, columns.saveState());
  settings.setValue(kSplitKey, split);
}

}  // namespace desk

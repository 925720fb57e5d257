#pragma once
// The main window's size and place and the order list's column widths, kept
// on this desk (QSettings) from one run to the next.
#include <QString>

class QHeaderView;
class QWidget;

namespace desk {

class WindowMemory {
 public:
  static inline const QString kGeometryKey = QStringLiteral("mainwindow/geometry");
  static inline const QString kColumnsKey = QStringLiteral("mainwindow/orderlist");

  // The ini file (QSettings' IniFormat) that holds them.
  explicit WindowMemory(QString iniFile) : file_(std::move(iniFile)) {}
  // The desk's own file: in the agent's settings folder ("orderdesk").
  static QString defaultFile();

  // False when nothing was remembered (the first size and widths stay).
  bool restore(QWidget& window, QHeaderView& columns) const;
  void save(const QWidget& window, const QHeaderView& columns) const;

 private:
  QString file_;
};

}  // namespace desk

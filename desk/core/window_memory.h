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
  static inline const QString kSplitKey = QStringLiteral("mainwindow/split");

  // The ini file (QSettings' IniFormat) that holds them.
  explicit WindowMemory(QString iniFile) : file_(std::move(iniFile)) {}
  // The desk's own file: in the agent's settings folder ("orderdesk").
  static QString defaultFile();

  // False when nothing was remembered (the first size and widths stay).
  // `split`: the list and chat's split, left as it is when none was kept.
  bool restore(QWidget& window, QHeaderView& columns, int& split) const;
  void save(const QWidget& window, const QHeaderView& columns, int split) const;

 private:
  QString file_;
};

}  // namespace desk

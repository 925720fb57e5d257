#pragma once
// "扫描发货" (F9): one box the scanner types into, the courier of the
// session, what to scan next, and the running list of what was shipped. A
// scan ends with Enter or, for scanners set up without it, a pause of
// 300 ms. A shell over ScanShipSession.
#include <QDialog>
#include <QTimer>
#include <functional>

#include "desk/orders/scan_ship_session.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QTreeWidget;

namespace desk {

class ScanShipWindow final : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kPauseMs = 300;

  // `alarm` sounds for every problem (default: the system's bell).
  ScanShipWindow(OrderStore& store, HubChannel& channel, const QStringList& couriers,
                 std::function<void()> alarm = {}, QWidget* parent = nullptr);

  ScanShipSession& session() { return session_; }

 signals:
  void answered(const ScanAnswer& answer);

 private:
  void scanEnded();

  ScanShipSession session_;
  std::function<void()> alarm_;
  QComboBox* courier_ = nullptr;
  QLineEdit* input_ = nullptr;
  QLabel* prompt_ = nullptr;
  QTreeWidget* shipped_ = nullptr;
  QTimer pause_;
};

}  // namespace desk

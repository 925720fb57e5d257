#include "desk/waybills/waybill_launcher.h"

namespace desk {

bool openWaybillForm(int, const WaybillOrder&, const QString&, QWidget*, PrintDialogs&) {
  return false;  // forms land in the next commits
}

bool openWaybillForm(int, const WaybillOrder&, const QString&, QWidget*) {
  return false;
}

}  // namespace desk

#include "desk/waybills/waybill_launcher.h"

#include <memory>

#include "desk/waybills/waybill_windows.h"

namespace desk {

namespace {

std::unique_ptr<WaybillForm> makeForm(int position, const WaybillInputs& inputs,
                                      PrintDialogs& dialogs, QWidget* parent) {
  switch (position) {
    case kWaybillHt: return std::make_unique<WaybillHtWindow>(inputs, dialogs, parent);
    case kWaybillLht: return std::make_unique<WaybillLhtWindow>(inputs, dialogs, parent);
    case kWaybillEms: return std::make_unique<WaybillEmsWindow>(inputs, dialogs, parent);
    case kWaybillSf: return std::make_unique<WaybillSfWindow>(inputs, dialogs, parent);
    default: return nullptr;
  }
}

}  // namespace

bool openWaybillForm(int courierPosition, const WaybillOrder& order,
                     const DeskConfig& config, QWidget* parent, PrintDialogs& dialogs) {
  if (courierPosition < kWaybillHt || courierPosition > kWaybillSf) return false;
  const WaybillInputs inputs{order, SenderProfile::from(config),
                             QDate::currentDate()};
  std::unique_ptr<WaybillForm> form = makeForm(courierPosition, inputs, dialogs, parent);
  form->exec();
  return true;
}

bool openWaybillForm(int courierPosition, const WaybillOrder& order,
                     const DeskConfig& config, QWidget* parent) {
  StandardPrintDialogs dialogs;
  return openWaybillForm(courierPosition, order, config, parent, dialogs);
}

}  // namespace desk

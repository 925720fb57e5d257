#include "desk/waybills/waybill_launcher.h"

#include <memory>
#include <optional>

#include "desk/core/desk_config.h"
#include "desk/core/gbk.h"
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
                     const QString& configIniPath, QWidget* parent, PrintDialogs& dialogs) {
  if (courierPosition < kWaybillHt || courierPosition > kWaybillSf) return false;
  const std::filesystem::path ini = configIniPath.toStdU16String();
  // A running desk always has its key text; a file without one (a bare test
  // file) just prints in the default font.
  const std::optional<DeskConfig> config = DeskConfig::load(ini);
  const WaybillInputs inputs{order, SenderProfile::load(ini), QDate::currentDate(),
                             config ? fromGbk(config->printFont()) : QString()};
  std::unique_ptr<WaybillForm> form = makeForm(courierPosition, inputs, dialogs, parent);
  form->exec();
  return true;
}

bool openWaybillForm(int courierPosition, const WaybillOrder& order,
                     const QString& configIniPath, QWidget* parent) {
  StandardPrintDialogs dialogs;
  return openWaybillForm(courierPosition, order, configIniPath, parent, dialogs);
}

}  // namespace desk

#include "desk/waybills/waybill_launcher.h"

#include <iterator>
#include <optional>

#include "desk/core/desk_config.h"
#include "desk/core/gbk.h"
#include "desk/waybills/waybill_form.h"

namespace desk {

namespace {

// The forms in the order of the courier box's first items.
constexpr Courier kCourierAt[] = {Courier::Ht, Courier::Lht, Courier::Ems, Courier::Sf};
static_assert(std::size(kCourierAt) == kWaybillSf + 1);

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
  WaybillForm form(kCourierAt[courierPosition], inputs, dialogs, parent);
  form.exec();
  return true;
}

bool openWaybillForm(int courierPosition, const WaybillOrder& order,
                     const QString& configIniPath, QWidget* parent) {
  StandardPrintDialogs dialogs;
  return openWaybillForm(courierPosition, order, configIniPath, parent, dialogs);
}

}  // namespace desk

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
                     const DeskConfig& config, QWidget* parent, PrintDialogs& dialogs) {
  if (courierPosition < kWaybillHt || courierPosition > kWaybillSf) return false;
  const WaybillInputs inputs{order, SenderProfile::from(config), QDate::currentDate(),
                             fromGbk(config.printFont())};
  WaybillForm form(kCourierAt[courierPosition], inputs, dialogs, parent);
  form.exec();
  return true;
}

bool openWaybillForm(int courierPosition, const WaybillOrder& order,
                     const DeskConfig& config, QWidget* parent) {
  StandardPrintDialogs dialogs;
  return openWaybillForm(courierPosition, order, config, parent, dialogs);
}

}  // namespace desk

#include "desk/waybills/waybill_launcher.h"

#include <iterator>
#include <optional>

#include "desk/core/desk_config.h"
#include "desk/core/gbk.h"
#include "desk/core/message_boxes.h"
#include "desk/waybills/batch_waybill_window.h"
#include "desk/waybills/print_font.h"
#include "desk/waybills/waybill_form.h"

namespace desk {

namespace {

// The forms in the order of the courier box's first items.
struct CourierChoice {
  Courier courier;
  const char16_t* name;
};
constexpr CourierChoice kCourierAt[] = {
    {Courier::Ht, u"汇通快运"}, {Courier::Lht, u"联昊通"}, {Courier::Ems, u"EMS快递"}, {Courier::Sf, u"顺丰速运"}};
static_assert(std::size(kCourierAt) == kWaybillSf + 1);

// What every form of one opening is filled from besides the order.
WaybillInputs settingsInputs(const DeskConfig& config) {
  return WaybillInputs{{}, SenderProfile::from(config), QDate::currentDate(), fromGbk(config.printFont())};
}

}  // namespace

std::optional<Courier> waybillCourierAt(int courierPosition) {
  if (courierPosition < kWaybillHt || courierPosition > kWaybillSf) return std::nullopt;
  return kCourierAt[courierPosition].courier;
}

QString waybillCourierName(int courierPosition) {
  if (!waybillCourierAt(courierPosition)) return {};
  return QString::fromUtf16(kCourierAt[courierPosition].name);
}

bool openWaybillForm(int courierPosition, const WaybillOrder& order, const DeskConfig& config, QWidget* parent,
                     PrintDialogs& dialogs, PrintedMarks* marks) {
  const std::optional<Courier> courier = waybillCourierAt(courierPosition);
  if (!courier) return false;
  WaybillInputs inputs = settingsInputs(config);
  inputs.order = order;
  inputs.marks = marks;
  WaybillForm form(*courier, inputs, dialogs, parent);
  form.exec();
  return true;
}

void openBatchWaybills(const std::vector<BatchWaybillOrder>& orders, const DeskConfig& config, QWidget* parent,
                       MessageBoxes& boxes, PrintDialogs& dialogs, PrintedMarks* marks) {
  BatchSelection selection = selectPrintable(orders);
  if (!selection.leftOut.isEmpty()) boxes.inform(parent, leftOutMessage(selection.leftOut));
  if (!selection.done.isEmpty()) boxes.inform(parent, doneMessage(selection.done));
  if (selection.printable.empty()) return;
  const WaybillInputs settings = settingsInputs(config);
  BatchWaybillWindow window({std::move(selection.printable), settings.sender, settings.today,
                             waybillFont(settings.printFont), marks},
                            dialogs, parent);
  window.exec();
}

void openBatchWaybills(const std::vector<BatchWaybillOrder>& orders, const DeskConfig& config, QWidget* parent,
                       MessageBoxes& boxes) {
  StandardPrintDialogs dialogs;
  openBatchWaybills(orders, config, parent, boxes, dialogs);
}

bool openWaybillForm(int courierPosition, const WaybillOrder& order,
                     const DeskConfig& config, QWidget* parent, PrintedMarks* marks) {
  StandardPrintDialogs dialogs;
  return openWaybillForm(courierPosition, order, config, parent, dialogs, marks);
}

}  // namespace desk

#pragma once
// Entry point of the waybill forms for the order detail window: "打快递单"
// opens the form of the selected courier modally over the detail window.
#include <QString>
#include <optional>
#include <vector>

#include "desk/core/desk_config.h"
#include "desk/waybills/waybill_batch.h"
#include "desk/waybills/waybill_order.h"

class QWidget;

namespace desk {

class MessageBoxes;
class PrintDialogs;
class PrintedMarks;

// Position of the selected item in 组合框_快递公司.
enum WaybillCourierPosition : int {
  kWaybillHt = 0,   // 汇通快运
  kWaybillLht = 1,  // 联昊通
  kWaybillEms = 2,  // EMS快递
  kWaybillSf = 3,   // 顺丰速运
};

// The form of a position, none outside the four; and the courier's name.
std::optional<Courier> waybillCourierAt(int courierPosition);
QString waybillCourierName(int courierPosition);

// Opens the form for `courierPosition` modally over `parent` and returns when
// it has closed; the sender profile is read from `config` now. Any other
// position (including -1, no selection) opens nothing and returns false.
bool openWaybillForm(int courierPosition, const WaybillOrder& order,
                     const DeskConfig& config, QWidget* parent, PrintedMarks* marks = nullptr);

// The same with the print and preview dialogs supplied by the caller.
bool openWaybillForm(int courierPosition, const WaybillOrder& order,
                     const DeskConfig& config, QWidget* parent, PrintDialogs& dialogs, PrintedMarks* marks = nullptr);

// "批量打快递单": orders without consignee or address are named in one
// message and left out; the others go to BatchWaybillWindow, filled from
// `config` as the single forms are. Returns when it has closed.
void openBatchWaybills(const std::vector<BatchWaybillOrder>& orders, const DeskConfig& config, QWidget* parent,
                       MessageBoxes& boxes, PrintDialogs& dialogs, PrintedMarks* marks = nullptr);
void openBatchWaybills(const std::vector<BatchWaybillOrder>& orders, const DeskConfig& config, QWidget* parent,
                       MessageBoxes& boxes);

}  // namespace desk

#pragma once
// The four couriers' waybill forms. Each is modal, filled once when it is
// made, and keeps nothing after it closes.
#include "desk/waybills/waybill_form.h"

namespace desk {

// 汇通快运, caption "汇通快运单打印".
class WaybillHtWindow final : public WaybillForm {
  Q_OBJECT
 public:
  WaybillHtWindow(const WaybillInputs& inputs, PrintDialogs& dialogs, QWidget* parent = nullptr);
};

// 联昊通, caption "联昊通快递单打印"; keeps the numeral boxes in step with
// 编辑框_小写.
class WaybillLhtWindow final : public WaybillForm {
  Q_OBJECT
 public:
  WaybillLhtWindow(const WaybillInputs& inputs, PrintDialogs& dialogs, QWidget* parent = nullptr);

 private:
  void refillDigits();
};

// EMS, caption "EMS快递单打印".
class WaybillEmsWindow final : public WaybillForm {
  Q_OBJECT
 public:
  WaybillEmsWindow(const WaybillInputs& inputs, PrintDialogs& dialogs, QWidget* parent = nullptr);
};

// 顺丰, caption "顺丰快递打印"; closes after "打印", cancelled or not.
class WaybillSfWindow final : public WaybillForm {
  Q_OBJECT
 public:
  WaybillSfWindow(const WaybillInputs& inputs, PrintDialogs& dialogs, QWidget* parent = nullptr);
};

}  // namespace desk

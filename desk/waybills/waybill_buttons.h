#pragma once
// The button row of the waybill windows, the single form and the batch
// alike: "打印" (按钮1), "预览" (按钮_预览), "退出" (按钮2), none of them a
// default button (Enter in a field must not print).
#include <QBoxLayout>
#include <functional>

class QDialog;

namespace desk {

QBoxLayout* waybillButtons(QDialog* window, QBoxLayout::Direction direction, const std::function<void()>& print,
                           const std::function<void()>& preview);

}  // namespace desk

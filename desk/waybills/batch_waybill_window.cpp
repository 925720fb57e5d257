#include "desk/waybills/batch_waybill_window.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "desk/waybills/waybill_buttons.h"
#include "desk/waybills/waybill_launcher.h"

namespace desk {

BatchWaybillWindow::BatchWaybillWindow(BatchWaybillInputs inputs, PrintDialogs& dialogs, QWidget* parent)
    : QDialog(parent), inputs_(std::move(inputs)), dialogs_(dialogs) {
  setWindowTitle(QStringLiteral("批量打快递单"));
  setModal(true);
  courier_ = new QComboBox(this);
  courier_->setObjectName(QStringLiteral("组合框_快递公司"));
  for (int position = kWaybillHt; position <= kWaybillSf; ++position) courier_->addItem(waybillCourierName(position));
  count_ = new QLabel(this);
  count_->setObjectName(QStringLiteral("标签_张数"));
  others_ = new QLabel(this);
  others_->setObjectName(QStringLiteral("标签_其他快递"));
  others_->setWordWrap(true);
  others_->setTextFormat(Qt::PlainText);
  // The form most of the orders go with.
  int best = kWaybillHt, bestCount = -1;
  for (int position = kWaybillHt; position <= kWaybillSf; ++position) {
    const int n = static_cast<int>(ordersOf(inputs_.orders, waybillCourierName(position), nullptr).size());
    if (n > bestCount) best = position, bestCount = n;
  }
  courier_->setCurrentIndex(best);
  connect(courier_, &QComboBox::currentIndexChanged, this, &BatchWaybillWindow::showChoice);
  showChoice();

  auto* choice = new QHBoxLayout;
  choice->addWidget(new QLabel(QStringLiteral("快递单"), this));
  choice->addWidget(courier_, 1);
  choice->addWidget(count_);
  QBoxLayout* buttons = waybillButtons(this, QBoxLayout::LeftToRight, [this] { print(); }, [this] { preview(); });
  auto* main = new QVBoxLayout(this);
  main->addLayout(choice);
  main->addWidget(others_);
  main->addLayout(buttons);
}

void BatchWaybillWindow::showChoice() {
  QStringList others;
  const std::size_t n = ordersOf(inputs_.orders, waybillCourierName(courier_->currentIndex()), &others).size();
  count_->setText(QStringLiteral("共%1张快递单").arg(n));
  others_->setText(others.isEmpty() ? QString()
                                    : QStringLiteral("不是这家快递的订单不打印：") + others.join(QStringLiteral("，")));
}

Courier BatchWaybillWindow::courier() const {
  return waybillCourierAt(courier_->currentIndex()).value_or(Courier::Ht);
}

std::vector<FieldValues> BatchWaybillWindow::pages() const {
  return batchPages(courier(), ordersOf(inputs_.orders, waybillCourierName(courier_->currentIndex()), nullptr),
                    inputs_.sender, inputs_.today);
}

void BatchWaybillWindow::print() {
  if (pages().empty()) return;
  if (!printWaybill(waybillLayout(courier()), pages(), inputs_.printFont, dialogs_, this)) return;
  if (inputs_.marks) {
    QStringList printed;
    for (const BatchWaybillOrder& o : inputs_.orders)
      if (o.courier == waybillCourierName(courier_->currentIndex())) printed << o.orderNumber;
    inputs_.marks->mark(printed);
  }
  accept();
}

void BatchWaybillWindow::preview() {
  previewWaybill(waybillLayout(courier()), pages(), inputs_.printFont, dialogs_, this);
}

}  // namespace desk

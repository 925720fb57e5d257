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
  auto* count = new QLabel(QStringLiteral("共%1张快递单").arg(inputs_.orders.size()), this);
  count->setObjectName(QStringLiteral("标签_张数"));

  auto* choice = new QHBoxLayout;
  choice->addWidget(new QLabel(QStringLiteral("快递单"), this));
  choice->addWidget(courier_, 1);
  choice->addWidget(count);
  QBoxLayout* buttons = waybillButtons(this, QBoxLayout::LeftToRight, [this] { print(); }, [this] { preview(); });
  auto* main = new QVBoxLayout(this);
  main->addLayout(choice);
  main->addLayout(buttons);
}

Courier BatchWaybillWindow::courier() const {
  return waybillCourierAt(courier_->currentIndex()).value_or(Courier::Ht);
}

std::vector<FieldValues> BatchWaybillWindow::pages() const {
  return batchPages(courier(), inputs_.orders, inputs_.sender, inputs_.today);
}

void BatchWaybillWindow::print() {
  if (printWaybill(waybillLayout(courier()), pages(), inputs_.printFont, dialogs_, this)) accept();
}

void BatchWaybillWindow::preview() {
  previewWaybill(waybillLayout(courier()), pages(), inputs_.printFont, dialogs_, this);
}

}  // namespace desk

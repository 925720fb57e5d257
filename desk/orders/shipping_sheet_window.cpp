#include "desk/orders/shipping_sheet_window.h"

#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "desk/core/message_boxes.h"

namespace desk {

ShippingSheetWindow::ShippingSheetWindow(OrderStore& store, HubChannel& channel, QWidget* parent)
    : QDialog(parent), store_(store), channel_(channel) {
  setWindowTitle(QStringLiteral("导入发货"));
  resize(720, 460);
  rows_ = new QTreeWidget(this);
  rows_->setObjectName(QStringLiteral("超级列表框_导入"));
  rows_->setRootIsDecorated(false);
  rows_->setHeaderLabels({QStringLiteral("行"), QStringLiteral("订单编号"), QStringLiteral("快递公司"),
                          QStringLiteral("快递单号"), QStringLiteral("将要 / 结果")});
  for (auto [c, w] : {std::pair{0, 40}, std::pair{1, 130}, std::pair{2, 90}, std::pair{3, 140}}) rows_->setColumnWidth(c, w);
  summary_ = new QLabel(this);
  summary_->setObjectName(QStringLiteral("标签_结果"));
  ship_ = new QPushButton(QStringLiteral("发货"), this);
  ship_->setObjectName(QStringLiteral("按钮_发货"));
  auto* exit = new QPushButton(QStringLiteral("退出"), this);
  exit->setObjectName(QStringLiteral("按钮_退出"));
  for (QPushButton* b : {ship_, exit}) b->setAutoDefault(false);
  connect(ship_, &QPushButton::clicked, this, &ShippingSheetWindow::ship);
  connect(exit, &QPushButton::clicked, this, &QDialog::accept);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(summary_, 1);
  bottom->addWidget(ship_);
  bottom->addWidget(exit);
  auto* main = new QVBoxLayout(this);
  main->addWidget(rows_, 1);
  main->addLayout(bottom);
}

bool ShippingSheetWindow::load(const QString& path, QString* error) {
  const QByteArray bytes = shippingSheetBytes(path, error);
  if (bytes.isEmpty()) return false;
  plans_ = planShipments(readShippingSheet(bytes), store_);
  show(false);
  return true;
}

void ShippingSheetWindow::ship() {
  shipPlanned(plans_, store_, channel_);
  show(true);
  ship_->setEnabled(false);
}

void ShippingSheetWindow::show(bool shipped) {
  rows_->clear();
  int toShip = 0;
  for (const SheetPlan& p : plans_) {
    rows_->addTopLevelItem(new QTreeWidgetItem(QStringList{QString::number(p.row.line), p.row.orderNumber,
                                                           p.courier.isEmpty() ? p.row.courier : p.courier,
                                                           p.row.number, shipped ? p.result : p.text}));
    toShip += p.action == SheetPlan::Ship ? 1 : 0;
  }
  summary_->setText(QStringLiteral("共 %1 行，%2 %3 单").arg(plans_.size()).arg(shipped ? QStringLiteral("已处理") : QStringLiteral("可发货")).arg(toShip));
  ship_->setEnabled(!shipped && toShip > 0);
}

void importShipments(OrderStore& store, HubChannel& channel, MessageBoxes& boxes, QWidget* parent) {
  const QString path = QFileDialog::getOpenFileName(parent, QStringLiteral("导入发货"), QString(),
                                                    QStringLiteral("快递公司的发货表 (*.csv *.txt *.xls *.xlsx)"));
  if (path.isEmpty()) return;
  ShippingSheetWindow window(store, channel, parent);
  QString error;
  if (!window.load(path, &error)) {
    boxes.inform(parent, error.isEmpty() ? QStringLiteral("表格是空的") : error);
    return;
  }
  window.exec();
}

}  // namespace desk

#include "desk/orders/batch_results_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "desk/core/desk_font.h"

namespace desk {

BatchResultsDialog::BatchResultsDialog(const QString& title, const std::vector<BatchResult>& results,
                                       QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(title);
  setFont(deskFont());
  resize(460, 360);
  auto* layout = new QVBoxLayout(this);
  const auto done = std::count_if(results.begin(), results.end(),
                                  [](const BatchResult& r) { return r.outcome == QStringLiteral("已确认"); });
  auto* summary = new QLabel(QStringLiteral("%1 单中 %2 单已确认").arg(results.size()).arg(done), this);
  summary->setObjectName(QStringLiteral("标签_结果"));
  layout->addWidget(summary);
  auto* list = new QTreeWidget(this);
  list->setObjectName(QStringLiteral("超级列表框_结果"));
  list->setRootIsDecorated(false);
  list->setHeaderLabels({QStringLiteral("订单编号"), QStringLiteral("结果")});
  list->setColumnWidth(0, 130);
  for (const BatchResult& r : results) list->addTopLevelItem(new QTreeWidgetItem(QStringList{r.orderNumber, r.outcome}));
  layout->addWidget(list);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::accept);
  layout->addWidget(buttons);
}

}  // namespace desk

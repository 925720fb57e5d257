#pragma once
// How each order of a batch went: order number and outcome, one row each.
#include <QDialog>
#include <vector>

#include "desk/orders/batch_confirm.h"

namespace desk {

class BatchResultsDialog final : public QDialog {
 public:
  BatchResultsDialog(const QString& title, const std::vector<BatchResult>& results, QWidget* parent = nullptr);
};

}  // namespace desk

#pragma once
// The thermal label of an electronic waybill, drawn by the desk: courier,
// 大头笔 large, the waybill number as a Code 128 barcode and text,
// recipient, sender, the order number as a second barcode, and the amount
// to collect for an order paid on delivery. Two stock sizes.
#include <QFont>
#include <QString>
#include <vector>

#include "desk/waybills/label_service.h"

class QPainter;
class QPrinter;
class QWidget;

namespace desk {

class PrintDialogs;

enum class LabelPaper { Mm76x130, Mm100x150 };

struct LabelPaperSize {
  double widthMm;
  double heightMm;
};
LabelPaperSize labelPaperSize(LabelPaper paper);
QString labelPaperName(LabelPaper paper);  // "76×130 mm"

struct ElectronicLabel {
  QString courierName;  // as the order records it ("中通快递")
  QString number;       // the waybill's number
  QString bulkpen;
  QString pkgCode;
  LabelParty recipient;
  LabelParty sender;
  QString orderNumber;  // order_sn, the second barcode
  QString collect;      // cash on delivery; empty: nothing to collect
  QString cargo;
};

// One label over the painter's whole device (one page).
void paintLabel(QPainter& painter, const ElectronicLabel& label, const QFont& font);

void setUpLabelPrinter(QPrinter& printer, LabelPaper paper);

// One print job, a page per label, through the print dialog (a thermal
// printer is a system printer; "Print to File (PDF)" too). False when the
// dialog was cancelled or the printer would not start.
bool printLabels(const std::vector<ElectronicLabel>& labels, LabelPaper paper, const QFont& font,
                 PrintDialogs& dialogs, QWidget* parent);

}  // namespace desk

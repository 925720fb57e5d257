#pragma once
// Printing one waybill page: the texts of a layout placed from the form's
// field values, painted on any paint device, and the print job around it.
// The dialogs sit behind PrintDialogs so tests print to a PDF instead.
#include <QHash>
#include <QString>
#include <functional>
#include <vector>

#include "desk/waybills/waybill_layout.h"

class QFont;
class QPainter;
class QPrinter;
class QWidget;

namespace desk {

// Control name (e.g. "编辑框_寄姓名") -> the field's current text.
using FieldValues = QHash<QString, QString>;

struct PlacedText {
  int pt = 0;
  int x = 0;  // tenths of a millimetre
  int y = 0;
  QString text;
  // Width it may take: up to a little before the next position on its line
  // (printed or not: the paper has a box there), else to the paper's edge.
  int room = 0;
};

// The rows of `layout` as they will print, in order; rows whose text is
// empty are left out (an empty field prints nothing).
std::vector<PlacedText> placeTexts(const WaybillLayout& layout, const FieldValues& values);

// Paints the texts on the painter's device: origin at its top-left, black,
// transparent background, `font` (see waybillFont) at each row's size. A
// text wider than its room is condensed to fit.
void paintWaybill(QPainter& painter, const WaybillLayout& layout, const FieldValues& values,
                  const QFont& font);

// Paper of the courier, portrait, no margins beyond what the printer cannot
// print on, so (0, 0) is the top-left of the printable area.
void setUpWaybillPrinter(QPrinter& printer, const WaybillLayout& layout);

class PrintDialogs {
 public:
  virtual ~PrintDialogs() = default;
  // The standard print dialog (printer, copies); false when cancelled.
  virtual bool choosePrinter(QPrinter& printer, QWidget* parent) = 0;
  // Shows the page `paint` draws on a printer, before anything is printed.
  virtual void preview(QPrinter& printer, QWidget* parent,
                       const std::function<void(QPrinter&)>& paint) = 0;
};

class StandardPrintDialogs final : public PrintDialogs {
 public:
  bool choosePrinter(QPrinter& printer, QWidget* parent) override;
  void preview(QPrinter& printer, QWidget* parent,
               const std::function<void(QPrinter&)>& paint) override;
};

// One print job of one page per entry of `pages`, in order: the dialog once,
// then the pages; false when the dialog was cancelled (nothing printed). A
// printer that fails to start is not reported, as before.
bool printWaybill(const WaybillLayout& layout, const std::vector<FieldValues>& pages, const QFont& font,
                  PrintDialogs& dialogs, QWidget* parent);
// The same pages in the preview, which pages through them.
void previewWaybill(const WaybillLayout& layout, const std::vector<FieldValues>& pages, const QFont& font,
                    PrintDialogs& dialogs, QWidget* parent);

}  // namespace desk

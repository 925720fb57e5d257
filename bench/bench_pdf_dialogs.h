#pragma once
// The print dialog of the benchmarks: answered at once with a PDF file.
#include <QPrinter>
#include <QString>

#include "desk/waybills/waybill_printing.h"

namespace benchdesk {

class PdfDialogs final : public desk::PrintDialogs {
 public:
  explicit PdfDialogs(QString path) : path_(std::move(path)) {}
  bool choosePrinter(QPrinter& printer, QWidget*) override {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path_);
    return true;
  }
  void preview(QPrinter&, QWidget*, const std::function<void(QPrinter&)>&) override {}

 private:
  QString path_;
};

}  // namespace benchdesk

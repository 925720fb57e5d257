#pragma once
// Printed labels read back as a clerk's scanner would: each PDF page
// rendered by poppler and its barcodes decoded by zxing, which share no
// code with the desk's drawing.
#include <QString>
#include <QStringList>

namespace desk::testing {

// The Code 128 texts found on page `page` (from 1) of `pdf`, rendered at
// `dpi`, sorted.
QStringList barcodesOnPage(const QString& pdf, int page, int dpi = 300);

}  // namespace desk::testing

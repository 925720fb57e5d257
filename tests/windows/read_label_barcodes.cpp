// The stage's --after program for labelBarcodesPrinted: the labels the
// Windows desk printed (labels.pdf in the folder folder) read back with
// poppler and zxing on Linux, each page's barcodes against labels.json.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

#include "tests/desk/waybills/label_barcodes.h"
#include "tests/desk/waybills/pdf_capture.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: read_label_barcodes SIGNALS_FOLDER\n");
    return 2;
  }
  const QDir folder(QString::fromLocal8Bit(argv[1]));
  QFile json(folder.filePath(QStringLiteral("labels.json")));
  if (!json.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "no labels.json\n");
    return 1;
  }
  const QJsonArray pages = QJsonDocument::fromJson(json.readAll()).object().value("pages").toArray();
  const QString pdf = folder.filePath(QStringLiteral("labels.pdf"));
  const int count = desk::testing::pdfPageCount(pdf);
  int failures = 0;
  if (pages.isEmpty() || count != pages.size()) {
    std::printf("labels.pdf has %d pages, %d labels were printed\n", count, int(pages.size()));
    return 1;
  }
  for (int i = 0; i < pages.size(); ++i) {
    QStringList expected;
    for (const QJsonValue& v : pages[i].toArray()) expected << v.toString();
    expected.sort();
    const QStringList found = desk::testing::barcodesOnPage(pdf, i + 1);
    const bool same = found == expected;
    if (!same) ++failures;
    std::printf("page %d: %s (expected %s)%s\n", i + 1, qPrintable(found.join(u' ')), qPrintable(expected.join(u' ')),
                same ? "" : " DIFFERS");
  }
  return failures == 0 ? 0 : 1;
}

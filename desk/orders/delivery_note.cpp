#include "desk/orders/delivery_note.h"

#include "platform/files.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QString>
#include <filesystem>
#include <system_error>

#include "desk/waybills/barcode.h"

namespace desk {

namespace {

// The first line of goods goes to row 5.
constexpr int kFirstGoodsRow = 5;
// Where the order number's barcode goes: the free row between the totals
// and the consignee, right of "收货信息".
constexpr char kBarcodeCell[] = "B33";
// Year-month-day at the start of the order time label.
constexpr int kDateLength = 10;

QString orderDate(const DeliveryNote& note) { return note.orderTime.left(kDateLength); }

std::filesystem::path fsPath(const QString& path) { return std::filesystem::path(QFile::encodeName(path).toStdString()); }

bool sameFile(const QString& a, const QString& b) {
  std::error_code error;
  return std::filesystem::equivalent(fsPath(a), fsPath(b), error) && !error;
}

}  // namespace

std::vector<DeliveryNoteCell> deliveryNoteCells(const DeliveryNote& note) {
  std::vector<DeliveryNoteCell> cells;
  cells.reserve(note.goods.size() * 6 + 7);
  int row = kFirstGoodsRow;
  for (const DeliveryNoteLine& line : note.goods) {
    const QString number = QString::number(row++);
    const QString* columns[] = {&line.goodsNumber, &line.goodsName, &line.quantity,
                                &line.marketPrice, &line.price,     &line.subtotal};
    char letter = 'A';
    for (const QString* text : columns) cells.push_back({QChar(letter++) + number, *text});
  }
  cells.push_back({"B2", "订单编号：" + note.orderNumber});
  cells.push_back({"F2", orderDate(note)});
  cells.push_back({"F29", note.bonus});
  cells.push_back({"F30", note.pointsAmount});
  cells.push_back({"B34", note.consignee});
  cells.push_back({"B35", note.province + note.address});
  cells.push_back({"B36", note.phone + " " + note.mobile});
  // Below the table, unless goods lines run on into those rows (more than
  // 24): a goods line is never written over.
  const int lastGoodsRow = kFirstGoodsRow - 1 + static_cast<int>(note.goods.size());
  const DeliveryNoteCell belowTable[] = {
      {"B29", note.paymentMethod}, {"B30", note.courier},     {"B31", note.trackingNumber, true},
      {"B32", note.amountToCollect}, {"F32", note.shippingFee}, {"F33", note.total},
  };
  for (const DeliveryNoteCell& cell : belowTable)
    if (cell.cell.mid(1).toInt() > lastGoodsRow) cells.push_back(cell);
  cells.push_back({"B38", note.agent});
  if (!note.shopName.isEmpty()) cells.push_back({"A1", note.shopName + "出货单"});
  if (!note.shopName.isEmpty() || !note.shopAddress.isEmpty() || !note.shopPhone.isEmpty())
    cells.push_back({"A40", note.shopName + "    地址：" + note.shopAddress + "    客服电话：" + note.shopPhone, true});
  return cells;
}

QString proposedDeliveryNoteFileName(const DeliveryNote& note) {
  QString name = orderDate(note) + "-" + note.orderNumber + "-" + note.consignee;
  // Shop data must not turn the proposal into another folder or an
  // impossible name.
  static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
  for (QChar& c : name)
    if (c.unicode() < 0x20 || c.unicode() == 0x7f || forbidden.contains(c)) c = u'_';
  return name;
}

QString deliveryNoteTemplatePath() {
  return QString::fromStdU16String((platform::executableDir() / u"出货单.xls").u16string());
}

bool saveDeliveryNote(const DeliveryNote& note, const QString& targetPath, SpreadsheetEngine& engine,
                      const QString& templatePath) {
  if (targetPath.isEmpty() || sameFile(targetPath, templatePath)) return false;
  // Without its template the note still carries its values.
  if (!engine.openWorkbook(templatePath) && !engine.newWorkbook()) return false;
  for (const DeliveryNoteCell& cell : deliveryNoteCells(note)) {
    if (cell.asText)
      engine.setTexts(cell.cell, QList<QStringList>{QStringList(cell.text)}, {});
    else
      engine.setCellAsTyped(cell.cell, cell.text);
  }
  // The order number as a barcode beside its text, for "扫描发货".
  QTemporaryDir pictures;
  const QImage barcode = barcodeImage(code128(note.orderNumber.toStdString()), 4, 80);
  const QString png = pictures.filePath(QStringLiteral("barcode.png"));
  if (!barcode.isNull() && barcode.save(png))
    engine.placeImage(QString::fromLatin1(kBarcodeCell), png, barcode.width() / 4 * 0.3, 5.0);  // 0.3 mm a module
  const bool saved = engine.saveAs(targetPath);
  engine.closeWorkbook();
  return saved;
}

bool writeDeliveryNote(const DeliveryNote& note, const QString& targetPath, SpreadsheetEngine& engine,
                       const QString& templatePath) {
  if (targetPath.isEmpty() || sameFile(targetPath, templatePath)) return false;
  const bool saved = engine.start() && saveDeliveryNote(note, targetPath, engine, templatePath);
  engine.quit();
  return saved;
}

}  // namespace desk

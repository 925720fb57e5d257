#pragma once
// The delivery note ("出货单"): a copy of the template workbook beside the
// desk, filled with one order as OrderDetailWindow shows it, saved where the
// agent chooses.
#include "desk/orders/spreadsheet_engine.h"

#include <QString>
#include <vector>

namespace desk {

// One row of the detail window's goods list, its six column texts as shown.
struct DeliveryNoteLine {
  QString goodsNumber;  // 商品编号
  QString goodsName;    // 商品名称
  QString quantity;     // 数量
  QString marketPrice;  // 原价
  QString price;        // 现价
  QString subtotal;     // 小计
};

// The detail window's texts the note is made of, as displayed at the click.
struct DeliveryNote {
  QString orderNumber;                  // 标签_订单编号
  QString orderTime;                    // 标签_下单时间 (whole text)
  std::vector<DeliveryNoteLine> goods;  // 超级列表框1, in list order
  QString bonus;                        // 标签_红包
  QString pointsAmount;                 // 标签_积分抵扣
  QString consignee;                    // 标签_收件人
  QString province;                     // 标签_省份
  QString address;                      // 标签_收货地址
  QString phone;                        // 标签_电话号码
  QString mobile;                       // 标签_手机号码
  QString shippingFee;                  // 标签_快递费用
  QString total;                        // 标签_总金额
  QString amountToCollect;              // for 货到付款 the total, else 0 (as 确认收货 reports it)
  QString paymentMethod;                // 标签_支付方式
  QString courier, trackingNumber;      // as recorded with the order; empty before shipping
  QString agent;                        // the agent logged in: 发货人
  // The shop, from config.ini (company, address1, phone1): the template's
  // placeholders; an empty name leaves the template's title, all three
  // empty its footer.
  QString shopName, shopAddress, shopPhone;
};

struct DeliveryNoteCell {
  QString cell;  // "B2"
  QString text;  // entered as typed
  bool asText = false;  // entered as text (a tracking number is no number)
};

// Every cell the note writes, in the order it writes them: goods line n in
// columns A to F of row n + 4, then B2, F2, F29, F30, B34, B35, B36; then
// the payment method B29, courier B30, tracking number B31, amount to
// collect B32, shipping fee F32, total F33, agent B38, and the shop's
// title A1 and footer A40 when config.ini names them.
std::vector<DeliveryNoteCell> deliveryNoteCells(const DeliveryNote& note);

// "<date>-<order number>-<consignee>", with characters that a file name
// cannot hold (path separators among them) replaced by "_".
QString proposedDeliveryNoteFileName(const DeliveryNote& note);

// "出货单.xls" beside the running program.
QString deliveryNoteTemplatePath();

// With `engine` started: fills a copy of the template (or, when it cannot
// be opened, an empty workbook), saves it at `targetPath` and closes it, so
// one spreadsheet program serves a batch of notes. True when the file was
// written. Never writes the template; refuses a target that is the template.
bool saveDeliveryNote(const DeliveryNote& note, const QString& targetPath, SpreadsheetEngine& engine,
                      const QString& templatePath = deliveryNoteTemplatePath());

// The same around its own start and quit of the engine.
bool writeDeliveryNote(const DeliveryNote& note, const QString& targetPath, SpreadsheetEngine& engine,
                       const QString& templatePath = deliveryNoteTemplatePath());

}  // namespace desk

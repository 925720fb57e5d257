#include "desk/orderlist/goods_list_rows.h"

#include "desk/core/gbk.h"
#include "desk/orderlist/order_amounts.h"
#include "protocol/gbk_text.h"
#include "protocol/order_rows.h"

namespace desk {

const std::array<GoodsColumnTitle, kGoodsColumnCount> kGoodsColumns{{
    {"商品编号", 80},
    {"商品名称", 300},
    {"数量", 60},
    {"原价", 60},
    {"现价", 80},
    {"小计", 80},
}};

std::vector<GoodsListRow> goodsListRows(std::string_view gbkFileText) {
  using proto::GoodsField;
  std::vector<GoodsListRow> rows;
  for (const std::string& line : proto::splitRows(gbkFileText)) {
    const std::optional<proto::GoodsLine> goods = proto::GoodsLine::parse(line);
    if (!goods) continue;
    GoodsListRow row;
    row[kGoodsNumberColumn] = fromGbk((*goods)[GoodsField::GoodsSn]);
    row[kGoodsNameColumn] = fromGbk((*goods)[GoodsField::GoodsName]);
    row[kQuantityColumn] = fromGbk((*goods)[GoodsField::GoodsNumber]);
    const QString price = fromGbk((*goods)[GoodsField::GoodsPrice]);
    row[kMarketPriceColumn] = displayAmount(fromGbk((*goods)[GoodsField::MarketPrice]));
    row[kPriceColumn] = displayAmount(price);
    row[kSubtotalColumn] = displayAmount(subtotalText(price, row[kQuantityColumn]));
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace desk

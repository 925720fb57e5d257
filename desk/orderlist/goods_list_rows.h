#pragma once
// The goods list of the detail window from a goods-list exchange file.
#include <QString>
#include <array>
#include <string_view>
#include <vector>

namespace desk {

enum GoodsColumn : int {
  kGoodsNumberColumn,  // 商品编号
  kGoodsNameColumn,    // 商品名称
  kQuantityColumn,     // 数量
  kMarketPriceColumn,  // 原价
  kPriceColumn,        // 现价
  kSubtotalColumn,     // 小计
  kGoodsColumnCount,
};

struct GoodsColumnTitle {
  const char* title;
  int width;
};
extern const std::array<GoodsColumnTitle, kGoodsColumnCount> kGoodsColumns;

using GoodsListRow = std::array<QString, kGoodsColumnCount>;

// The decrypted file text (GBK): one row per CR LF separated line of exactly
// five fields, in file order; every other line is skipped.
std::vector<GoodsListRow> goodsListRows(std::string_view gbkFileText);

}  // namespace desk

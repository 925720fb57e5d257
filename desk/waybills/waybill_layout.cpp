#include "desk/waybills/waybill_layout.h"

namespace desk {

namespace {

constexpr LayoutPiece whole(std::string_view field) { return {LayoutPiece::Field, field}; }
constexpr LayoutPiece line1(std::string_view field) { return {LayoutPiece::FirstLine, field}; }
constexpr LayoutPiece line2(std::string_view field) { return {LayoutPiece::SecondLine, field}; }
constexpr LayoutPiece text(std::string_view literal) { return {LayoutPiece::Literal, literal}; }

constexpr LayoutRow kHtRows[] = {
    {15, 300, 240, {whole("编辑框_寄姓名")}},
    {15, 1300, 240, {whole("编辑框_收姓名")}},
    {15, 1700, 240, {whole("编辑框_收省")}},
    {15, 280, 310, {whole("编辑框_寄单位")}},
    {15, 1250, 310, {whole("编辑框_收单位")}},
    {15, 145, 420, {line1("编辑框_寄地址")}},
    {15, 145, 510, {line2("编辑框_寄地址")}},
    {15, 1100, 420, {line1("编辑框_收地址")}},
    {15, 1100, 510, {line2("编辑框_收地址")}},
    {12, 400, 585, {whole("编辑框_寄电话")}},
    {12, 770, 585, {whole("编辑框_寄手机")}},
    {12, 1350, 585, {whole("编辑框_收手机")}},
    {12, 1750, 585, {whole("编辑框_收电话")}},
    {12, 300, 645, {text("√")}},
    {18, 250, 940, {whole("编辑框_签名")}},
    {11, 200, 1030, {whole("编辑框_年")}},
    {11, 330, 1030, {whole("编辑框_月")}},
    {11, 420, 1030, {whole("编辑框_日")}},
};

// Recipient mobile before telephone, the other way round from the sender.
constexpr LayoutRow kLhtRows[] = {
    {12, 700, 250, {whole("编辑框_日期")}},
    {15, 220, 330, {whole("编辑框_寄单位")}},
    {15, 200, 430, {line1("编辑框_寄地址")}},
    {15, 150, 530, {line2("编辑框_寄地址")}},
    {12, 120, 650, {whole("编辑框_寄电话")}},
    {12, 430, 650, {whole("编辑框_寄手机")}},
    {12, 750, 650, {whole("编辑框_寄姓名")}},
    {15, 230, 770, {whole("编辑框_收单位")}},
    {15, 200, 860, {line1("编辑框_收地址")}},
    {15, 150, 960, {line2("编辑框_收地址")}},
    {12, 120, 1080, {whole("编辑框_收手机")}},
    {12, 430, 1080, {whole("编辑框_收电话")}},
    {12, 750, 1080, {whole("编辑框_收姓名")}},
    {15, 1540, 310, {whole("编辑框_万")}},
    {15, 1680, 310, {whole("编辑框_千")}},
    {15, 1820, 310, {whole("编辑框_百")}},
    {15, 1540, 380, {whole("编辑框_拾")}},
    {15, 1680, 380, {whole("编辑框_元")}},
    {15, 1820, 380, {whole("编辑框_角")}},
    {15, 1570, 450, {whole("编辑框_小写"), text(".00")}},
};

constexpr LayoutRow kEmsRows[] = {
    {12, 320, 280, {whole("编辑框_寄姓名")}},
    {12, 1260, 280, {whole("编辑框_收姓名")}},
    {10, 720, 280, {whole("编辑框_寄电话")}},
    {10, 1700, 280, {whole("编辑框_收手机")}},
    {12, 480, 370, {whole("编辑框_寄单位")}},
    {12, 1410, 370, {whole("编辑框_收单位")}},
    {12, 190, 490, {line1("编辑框_寄地址")}},
    {12, 190, 550, {line2("编辑框_寄地址")}},
    {12, 1140, 490, {line1("编辑框_收地址")}},
    {12, 1140, 550, {line2("编辑框_收地址")}},
    {14, 420, 990, {whole("编辑框_签名"), text("（"), whole("编辑框_日期"), text("）")}},
};

// No year on this paper.
constexpr LayoutRow kSfRows[] = {
    {12, 250, 290, {whole("编辑框_寄公司")}},
    {12, 770, 290, {whole("编辑框_联络人")}},
    {12, 220, 365, {line1("编辑框_寄地址")}},
    {12, 120, 440, {line2("编辑框_寄地址")}},
    {12, 170, 510, {whole("编辑框_寄区号")}},
    {12, 410, 510, {whole("编辑框_寄手机")}},
    {12, 250, 695, {whole("编辑框_收公司")}},
    {12, 770, 695, {whole("编辑框_收姓名")}},
    {12, 220, 765, {line1("编辑框_收地址")}},
    {12, 120, 840, {line2("编辑框_收地址")}},
    {12, 170, 910, {whole("编辑框_收区号")}},
    {12, 410, 910, {whole("编辑框_收手机")}},
    {12, 1730, 760, {whole("编辑框_签名")}},
    {12, 1540, 830, {whole("编辑框_月")}},
    {12, 1670, 830, {whole("编辑框_日")}},
};

constexpr WaybillLayout kLayouts[] = {
    {Courier::Ht, "汇通快运快递单", 230.0, 127.0, 34, kHtRows},
    {Courier::Lht, "联昊通快递单", 215.0, 125.0, 30, kLhtRows},
    {Courier::Ems, "EMS快递单", 230.0, 127.0, 38, kEmsRows},
    {Courier::Sf, "顺丰快递单", 230.0, 127.0, 34, kSfRows},
};

// The parity rule of the address split only finds a character boundary for
// an even width.
constexpr bool widthsAreEven() {
  for (const auto& layout : kLayouts)
    if (layout.addressWidthBytes % 2 != 0) return false;
  return true;
}
static_assert(widthsAreEven());

}  // namespace

const WaybillLayout& waybillLayout(Courier courier) {
  return kLayouts[static_cast<int>(courier)];
}

}  // namespace desk

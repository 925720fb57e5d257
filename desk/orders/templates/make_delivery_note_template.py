"""Builds the delivery note template "出货单.xls" with LibreOffice Calc.

    /usr/bin/python3 make_delivery_note_template.py [OUTPUT.xls] [--preview PNG]

The layout is data (the tables below); the desk fills B2, F2, the goods rows
from row 5 in columns A to F, F29, F30, B34 to B36, the payment, courier,
tracking number and amount to collect in B29 to B32, the shipping fee and
total in F32 and F33 (those six only where no goods line runs on), the
agent in B38, and the shop's name, address and
phone (config.ini) over the placeholders of A1 and A40; it touches nothing
else. With --preview it also fills a copy with a sample order the way the
desk does and renders its page to PNG. Needs libreoffice-calc-nogui,
python3-uno and (for the preview) poppler-utils.
"""

import os
import subprocess
import sys
import tempfile
import uuid

import uno
from com.sun.star.beans import PropertyValue
from com.sun.star.table import BorderLine2

FONT = "宋体"
# Border width in 1/100 mm that .xls keeps as Excel's thin line.
THIN = 26
HEADING_ROW = 4
FIRST_GOODS_ROW = 5
LAST_GOODS_ROW = 28
LAST_ROW = 40

# Column widths in 1/100 mm; together they fill an A4 page between margins.
COLUMN_WIDTHS = {"A": 2800, "B": 6400, "C": 1400, "D": 2000, "E": 2200, "F": 2800}

# (range, text, style); a range of several cells is merged first.
CAPTIONS = [
    ("A1:F1", "【店铺名称】出货单", "title"),
    ("A2", "", "plain"),
    ("E2", "下单日期：", "caption"),
    ("A4", "商品编号", "heading"),
    ("B4", "商品名称", "heading"),
    ("C4", "数量", "heading"),
    ("D4", "原价", "heading"),
    ("E4", "现价", "heading"),
    ("F4", "小计", "heading"),
    ("E29", "使用红包", "caption"),
    ("E30", "积分抵扣", "caption"),
    ("E31", "商品合计", "caption"),
    ("E32", "快递费用", "caption"),
    ("E33", "订单总额", "caption"),
    ("A29", "支付方式：", "caption"),
    ("A30", "快递公司：", "caption"),
    ("A31", "快递单号：", "caption"),
    ("A32", "货到付款应收：", "caption"),
    ("A33", "收货信息", "section"),
    ("A34", "收 货 人：", "caption"),
    ("A35", "收货地址：", "caption"),
    ("A36", "联系电话：", "caption"),
    ("A38", "发 货 人：", "caption"),
    ("D38:E38", "收货人签字：", "caption"),
    ("A39:F39", "感谢您的惠顾！收货时请当面验货，如有问题请与客服联系。", "footer"),
    ("A40:F40", "【店铺名称】    地址：【店铺地址】    客服电话：【客服电话】", "footer"),
]

# Value cells the desk fills, and the formula of the template's own.
VALUE_CELLS = [
    ("B2:D2", "order"),
    ("F2", "date"),
    ("F29:F30", "amount_box"),
    ("F31", "total_box"),
    ("F32", "amount_box"),
    ("F33", "total_box"),
    ("B29:C29", "shipment"),
    ("B30:C30", "shipment"),
    ("B31:C31", "number_text"),
    ("B32:C32", "collect"),
    ("B34:F34", "consignee"),
    ("B35:F35", "consignee"),
    ("B36:F36", "consignee"),
    ("B38", "signature"),
    ("F38", "signature"),
]
FORMULAS = [("F31", "=SUM(F5:F28)")]

# Goods table columns: horizontal alignment and number format.
GOODS_COLUMNS = {
    "A": ("LEFT", None),
    "B": ("LEFT", None),
    "C": ("CENTER", "0"),
    "D": ("RIGHT", "0.00"),
    "E": ("RIGHT", "0.00"),
    "F": ("RIGHT", "0.00"),
}

# Font height, weight, horizontal alignment, background, border sides.
STYLES = {
    "title": dict(height=20, bold=True, align="CENTER"),
    "plain": dict(height=10),
    "caption": dict(height=10, bold=True, align="RIGHT"),
    "section": dict(height=11, bold=True, align="LEFT"),
    "heading": dict(height=10, bold=True, align="CENTER", background=0xD9D9D9, box=True),
    "footer": dict(height=9, align="CENTER", color=0x595959),
    "order": dict(height=11, bold=True, align="LEFT"),
    "date": dict(height=10, align="LEFT", format="YYYY-MM-DD"),
    "amount_box": dict(height=10, align="RIGHT", box=True, format="0.00"),
    "total_box": dict(height=10, bold=True, align="RIGHT", box=True, format="0.00"),
    "consignee": dict(height=11, align="LEFT", underline=True),
    "shipment": dict(height=10, align="LEFT"),
    "number_text": dict(height=10, align="LEFT", format="@"),
    "collect": dict(height=11, bold=True, align="LEFT", format="0.00"),
    "signature": dict(height=10, underline=True),
}

ROW_HEIGHTS = {1: 1300, 2: 750, 3: 300, 4: 750, 33: 800, 37: 400, 39: 900}  # 1/100 mm
GOODS_ROW_HEIGHT = 620
DEFAULT_ROW_HEIGHT = 650


def prop(name, value):
    p = PropertyValue()
    p.Name = name
    p.Value = value
    return p


def line(width):
    border = BorderLine2()
    border.Color = 0x000000
    border.LineWidth = width
    border.OuterLineWidth = width
    return border


def apply_style(cells, formats, style):
    s = STYLES[style]
    cells.CharFontName = FONT
    cells.CharFontNameAsian = FONT
    cells.CharHeight = s["height"]
    cells.CharHeightAsian = s["height"]
    if s.get("bold"):
        cells.CharWeight = 150.0
        cells.CharWeightAsian = 150.0
    if "color" in s:
        cells.CharColor = s["color"]
    if "align" in s:
        cells.HoriJustify = uno.Enum("com.sun.star.table.CellHoriJustify", s["align"])
    cells.VertJustify = uno.Enum("com.sun.star.table.CellVertJustify", "CENTER")
    if "background" in s:
        cells.CellBackColor = s["background"]
    if s.get("box"):
        box(cells)
    if s.get("underline"):
        cells.BottomBorder = line(THIN)
    if "format" in s:
        cells.NumberFormat = number_format(formats, s["format"])


def box(cells):
    for side in ("TopBorder", "BottomBorder", "LeftBorder", "RightBorder"):
        setattr(cells, side, line(THIN))


def number_format(formats, code):
    locale = uno.createUnoStruct("com.sun.star.lang.Locale")
    key = formats.queryKey(code, locale, False)
    return key if key != -1 else formats.addNew(code, locale)


def build(document):
    sheet = document.Sheets.getByIndex(0)
    sheet.Name = "出货单"
    formats = document.NumberFormats

    everything = sheet.getCellRangeByName("A1:F%d" % LAST_ROW)
    everything.CharFontName = FONT
    everything.CharFontNameAsian = FONT
    everything.CharHeight = 10
    everything.CharHeightAsian = 10

    for letter, width in COLUMN_WIDTHS.items():
        sheet.Columns.getByName(letter).Width = width
    for row in range(1, LAST_ROW + 1):
        height = ROW_HEIGHTS.get(row, GOODS_ROW_HEIGHT if FIRST_GOODS_ROW <= row <= LAST_GOODS_ROW else DEFAULT_ROW_HEIGHT)
        sheet.Rows.getByIndex(row - 1).Height = height

    for letter, (align, code) in GOODS_COLUMNS.items():
        column = sheet.getCellRangeByName("%s%d:%s%d" % (letter, FIRST_GOODS_ROW, letter, LAST_GOODS_ROW))
        column.HoriJustify = uno.Enum("com.sun.star.table.CellHoriJustify", align)
        column.VertJustify = uno.Enum("com.sun.star.table.CellVertJustify", "CENTER")
        if code:
            column.NumberFormat = number_format(formats, code)
    goods = sheet.getCellRangeByName("A%d:F%d" % (HEADING_ROW, LAST_GOODS_ROW))
    box(goods)

    for address, style in VALUE_CELLS:
        cells = sheet.getCellRangeByName(address)
        if ":" in address and style in ("order", "consignee", "shipment", "number_text", "collect"):
            cells.merge(True)
        apply_style(cells, formats, style)
    for address, text, style in CAPTIONS:
        cells = sheet.getCellRangeByName(address)
        if ":" in address:
            cells.merge(True)
        apply_style(cells, formats, style)
        if text:
            sheet.getCellRangeByName(address.split(":")[0]).setString(text)
    for address, formula in FORMULAS:
        sheet.getCellRangeByName(address).setFormula(formula)

    page(document, sheet)


def page(document, sheet):
    style = document.StyleFamilies.getByName("PageStyles").getByName(sheet.PageStyle)
    style.Width = 21000
    style.Height = 29700
    style.IsLandscape = False
    style.LeftMargin = 1500
    style.RightMargin = 1500
    style.TopMargin = 1500
    style.BottomMargin = 1500
    style.CenterHorizontally = True
    style.HeaderIsOn = False
    style.FooterIsOn = False
    style.PrintGrid = False
    area = uno.createUnoStruct("com.sun.star.table.CellRangeAddress")
    area.Sheet = 0
    area.StartColumn = 0
    area.StartRow = 0
    area.EndColumn = 5
    area.EndRow = LAST_ROW - 1
    sheet.setPrintAreas((area,))


# A sample order for the preview, as the desk enters it.
SAMPLE_CELLS = [
    ("A5", "ECS000123"), ("B5", "纯棉圆领T恤 白色 XL"), ("C5", "2"), ("D5", "99.00"), ("E5", "79.00"), ("F5", "158"),
    ("A6", "ECS000456"), ("B6", "速干运动短裤 黑色 L"), ("C6", "1"), ("D6", "59.00"), ("E6", "49.50"), ("F6", "49.5"),
    ("A7", "ECS000789"), ("B7", "棒球帽 藏青"), ("C7", "3"), ("D7", "39.00"), ("E7", "12.5"), ("F7", "37.5"),
    ("A8", "ECS001024"), ("B8", "运动袜 五双装"), ("C8", "2"), ("D8", "29.90"), ("E8", "19.90"), ("F8", "39.8"),
    ("B2", "订单编号：2024050112345"), ("F2", "2024-05-01"), ("F29", "20.00"), ("F30", "5.00"),
    ("B34", "李四"), ("B35", "广东广州市天河区体育西路100号"), ("B36", "020-87654321 13912345678"),
    ("B29", "货到付款"), ("B30", "顺丰速运"), ("B31", "SF1234567890"), ("B32", "294.8"), ("F32", "10"),
    ("F33", "294.8"), ("B38", "kefu1"), ("A1", "示例小店出货单"),
    ("A40", "示例小店    地址：广州市天河区中山大道1号    客服电话：020-12345678"),
]

# Renders the template's font with a Song-style face, as Windows shows it.
FONTS_CONF = """<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
  <alias binding="same"><family>%s</family><prefer><family>Noto Serif CJK SC</family></prefer></alias>
</fontconfig>
""" % FONT


def preview(session, template, png):
    """Fills the template with SAMPLE_CELLS the way the desk does and renders page 1."""
    session.open_workbook(template)
    for cell, text in SAMPLE_CELLS:
        session.set_cell(cell, text)
    with tempfile.TemporaryDirectory() as scratch:
        pdf = os.path.join(scratch, "preview.pdf")
        session.current.storeToURL(uno.systemPathToFileUrl(pdf), (prop("FilterName", "calc_pdf_Export"),))
        subprocess.run(["pdftoppm", "-r", "100", "-png", "-singlefile", "-f", "1", "-l", "1", pdf,
                        os.path.splitext(png)[0]], check=True)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    sys.path.insert(0, os.path.dirname(here))
    from spreadsheet_calc_helper import CalcSession

    arguments = sys.argv[1:]
    png = None
    if "--preview" in arguments:
        at = arguments.index("--preview")
        png = os.path.abspath(arguments[at + 1])
        del arguments[at:at + 2]
    output = os.path.abspath(arguments[0] if arguments else os.path.join(here, "出货单.xls"))
    pipe = "template_" + uuid.uuid4().hex
    with tempfile.TemporaryDirectory() as profile:
        fonts = os.path.join(profile, "fonts.conf")
        with open(fonts, "w", encoding="utf-8") as conf:
            conf.write(FONTS_CONF)
        office = subprocess.Popen(
            ["soffice", "--headless", "--invisible", "--norestore", "--nologo", "--nodefault",
             "-env:UserInstallation=" + uno.systemPathToFileUrl(profile),
             "--accept=pipe,name=%s;urp;" % pipe],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True,
            env=dict(os.environ, FONTCONFIG_FILE=fonts))
        session = CalcSession()
        try:
            session.connect(pipe, 60)
            session.new_workbook()
            build(session.current)
            session.save(output)
            if png:
                preview(session, output, png)
            session.quit()
            office.wait(timeout=30)
        finally:
            if office.poll() is None:
                os.killpg(office.pid, 9)
                office.wait()
    print(output)


if __name__ == "__main__":
    main()

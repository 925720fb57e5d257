// The detail window's and the tracking window's plain parts: tables, the
// courier list file, element texts and tracking replies.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDomDocument>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QUrl>

#include "desk/core/gbk.h"
#include "desk/orders/courier_code_table.h"
#include "desk/orders/courier_list.h"
#include "desk/orders/tracking_reply.h"
#include "desk/orders/tracking_service.h"
#include "desk/orders/xml_element_text.h"

namespace desk {
namespace {

QString u(const char* text) { return QString::fromUtf8(text); }

TEST(CourierCodeTable, HoldsSixtyNineDistinctNamesAndLooksThemUpExactly) {
  QSet<QString> names;
  for (const CourierCode& entry : courierCodeTable()) names.insert(u(entry.name));
  EXPECT_EQ(courierCodeTable().size(), 69u);
  EXPECT_EQ(names.size(), 69);

  const struct {
    const char* name;
    const char* code;
  } cases[] = {
      {"顺丰速运", "shunfeng"}, {"汇通快运", "huitongkuaidi"}, {"联昊通", "lianhaowuliu"},
      {"EMS快递", "ems"},       {"中邮物流", "zhongyouwuliu"}, {"中通快递", "zhongtong"}, {"AAE全球专递", "aae"},
      {"fedex", "fedex"},       {"FedEx", ""},                 {"顺丰快递", ""},
      {" 顺丰速运", ""},        {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(courierCode(u(c.name)), u(c.code)) << c.name;
}

QDomElement firstElementOf(const QString& xml) {
  QDomDocument document;
  EXPECT_TRUE(document.setContent(xml)) << xml.toStdString();
  return document.documentElement().firstChildElement();
}

TEST(ElementOwnText, TrimsBlanksDecodesEntitiesAndKeepsCdata) {
  const struct {
    const char* xml;
    const char* text;
  } cases[] = {
      {"<r><a> \t\r\n 在途 \n</a></r>", "在途"},
      {"<r><a>a &amp; b &lt;c&gt; &#x4E2D;</a></r>", "a & b <c> 中"},
      {"<r><a><![CDATA[  <kept> & raw  ]]></a></r>", "  <kept> & raw  "},
      {"<r><a>\n  <![CDATA[ x ]]>\n</a></r>", " x "},
      {"<r><a> head <b>child</b> tail</a></r>", "head"},
      {"<r><a/></r>", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(elementOwnText(firstElementOf(u(c.xml))), u(c.text)) << c.xml;
  EXPECT_EQ(elementOwnText(QDomElement()), "");
}

QString writeFile(const QTemporaryDir& dir, const char* name, const QByteArray& bytes) {
  const QString path = dir.filePath(QString::fromUtf8(name));
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
  return path;
}

TEST(CourierList, ReadsChildTextsInOrderWhateverTheirNames) {
  QTemporaryDir dir;
  const QString utf8 = writeFile(dir, "a.xml",
                                 u("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<list><x> 汇通快运 </x>"
                                   "<y>联昊通</y><!-- note --><z>EMS快递</z><x>顺丰速运</x></list>")
                                     .toUtf8());
  EXPECT_EQ(loadCourierList(utf8), (QStringList{u("汇通快运"), u("联昊通"), u("EMS快递"), u("顺丰速运")}));

  const QString gbkFile = writeFile(
      dir, "b.xml",
      QByteArray::fromStdString(toGbk(u("<?xml version=\"1.0\" encoding=\"GBK\"?><l><c>申通快递</c></l>"))));
  EXPECT_EQ(loadCourierList(gbkFile), QStringList{u("申通快递")});

  EXPECT_TRUE(loadCourierList(dir.filePath("missing.xml")).isEmpty());
  EXPECT_TRUE(loadCourierList(writeFile(dir, "c.xml", "not <xml")).isEmpty());
}

TEST(CourierList, ShippedFileStartsWithTheWaybillCouriersAndUsesTableNames) {
  const QStringList items = loadCourierList(QStringLiteral(OD_SHIPPED_COURIER_LIST));
  ASSERT_GE(items.size(), 4);
  EXPECT_EQ(items.mid(0, 4), (QStringList{u("汇通快运"), u("联昊通"), u("EMS快递"), u("顺丰速运")}));
  for (const QString& item : items) EXPECT_FALSE(courierCode(item).isEmpty()) << item.toStdString();
  EXPECT_EQ(QSet<QString>(items.begin(), items.end()).size(), items.size());
}

TEST(CourierList, StartsAtTheRecordedCourierElseTheOneTheShippingMethodNames) {
  const QStringList items = loadCourierList(QStringLiteral(OD_SHIPPED_COURIER_LIST));
  const struct {
    const char* recorded;
    const char* method;
    const char* selected;  // "" for none
  } cases[] = {
      {"申通快递", "顺丰速运", "申通快递"},
      {"未发货", "顺丰速运", "顺丰速运"},
      {"", "EMS 国内邮政特快专递", "EMS快递"},
      {"", "顺丰快递", "顺丰速运"},
      {"", "天天快递", "天天"},
      {"", " 韵达快运 ", "韵达快运"},
      {"", "城际快递", ""},
      {"", "运费到付", ""},
      {"", "", ""},
      {"中通", "", ""},
  };
  for (const auto& c : cases) {
    const int index = startingCourier(items, u(c.recorded), u(c.method));
    EXPECT_EQ(index < 0 ? QString() : items[index], u(c.selected)) << c.recorded << " / " << c.method;
  }
}

QByteArray reply(const char* status, const char* state, const char* events = "") {
  return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xml><message>ok</message><status>") + status +
         "</status><state>" + state + "</state>" + events + "</xml>";
}

TEST(TrackingReply, EventsOnlyWithStatusOneFromTheFourthChildOn) {
  const TrackingReply shipped = parseTrackingReply(
      reply("1", "3",
            "<data><time>2026-12-01 09:00</time><context>已揽收</context></data>"
            "<data><time>2026-12-02 10:00</time><context><![CDATA[到达 <上海>]]></context></data>"
            "<data><context>只有一项</context></data>"));
  EXPECT_EQ(shipped.message, "ok");
  EXPECT_EQ(shipped.status, "1");
  EXPECT_EQ(shipped.state, "3");
  EXPECT_EQ(shipped.events,
            (QStringList{u("2026-12-01 09:00 已揽收"), u("2026-12-02 10:00 到达 <上海>"), u("只有一项 ")}));

  const TrackingReply problem = parseTrackingReply(reply("0", "2", "<data><a>x</a><b>y</b></data>"));
  EXPECT_EQ(problem.state, "2");
  EXPECT_TRUE(problem.events.isEmpty());

  // Status elements are found by name; the fourth child on is an event.
  const TrackingReply reordered = parseTrackingReply(
      "<r><state>5</state><message/><status>1</status><e><a>t</a><b>c</b></e></r>");
  EXPECT_EQ(reordered.state, "5");
  EXPECT_EQ(reordered.events, QStringList{"t c"});
}

TEST(TrackingReply, BodiesThatFailTheTextCheckOrAreNotXmlReadEmpty) {
  const QByteArray cases[] = {
      QByteArray(""),
      QByteArray("<xml><status>1</status><state>3</state><message>\xff\xfe</message></xml>"),
      // U+1F600 has no GBK form.
      QByteArray("<xml><message>\xf0\x9f\x98\x80</message><status>1</status><state>3</state></xml>"),
      QByteArray("{\"status\":\"1\",\"state\":\"3\"}"),
      QByteArray("<xml><status>1</status>"),
  };
  for (const QByteArray& body : cases) {
    const TrackingReply parsed = parseTrackingReply(body);
    EXPECT_TRUE(parsed.status.isEmpty() && parsed.state.isEmpty() && parsed.events.isEmpty()) << body.toStdString();
  }
  EXPECT_TRUE(gbkSafeTextFromUtf8(u("中文 ASCII").toUtf8()).has_value());
}

TEST(TrackingReply, StateTexts) {
  const struct {
    const char* code;
    const char* text;
  } cases[] = {{"0", "在途"},   {"1", "揽件"},   {"2", "疑难件"}, {"3", "已签收"}, {"4", "已退货"},
               {"5", "派件中"}, {"6", "退回中"}, {"7", ""},       {"", ""},       {" 3", ""}};
  for (const auto& c : cases) EXPECT_EQ(trackingStateText(u(c.code)), u(c.text)) << c.code;
}

TEST(TrackingRequest, QueryInItsOrderWithEachValueEncoded) {
  TrackingSettings settings;
  settings.appKey = "k&y=1 2";
  settings.service = "http://127.0.0.1:8080/";
  const QUrl url = trackingRequestUrl(settings, "shunfeng", u("SF 100#中"));
  EXPECT_EQ(url.toEncoded().toStdString(),
            "http://127.0.0.1:8080/api?id=k%26y%3D1%202&com=shunfeng&nu=SF%20100%23%D6%D0&show=1&muti=1&order=asc");
  EXPECT_EQ(trackingRequestUrl(TrackingSettings{}, "", "").toEncoded().toStdString(),
            "http://api.kuaidi100.com/api?id=&com=&nu=&show=1&muti=1&order=asc");
  settings.service = " track.example.com// ";
  EXPECT_EQ(trackingRequestUrl(settings, "ems", "E1").toEncoded().toStdString(),
            "http://track.example.com/api?id=k%26y%3D1%202&com=ems&nu=E1&show=1&muti=1&order=asc");
}

TEST(TrackingSettings, ReadFromConfigIniEachTime) {
  QTemporaryDir dir;
  const QString ini = writeFile(dir, "config.ini", "[SETUP]\nAppKey = abc123\nTRACKURL=https://track.example\n");
  const DeskConfig config = DeskConfig::forFile(ini.toStdString());
  TrackingSettings settings = TrackingSettings::from(config);
  EXPECT_EQ(settings.appKey, "abc123");
  EXPECT_EQ(settings.service, "https://track.example");
  writeFile(dir, "config.ini", "[SETUP]\nAppKey=\n");
  settings = TrackingSettings::from(config);
  EXPECT_EQ(settings.appKey, "");
  EXPECT_EQ(settings.service, TrackingSettings::kDefaultService);
}

}  // namespace
}  // namespace desk

#include "hub/core/status_report.h"

#include <cmath>
#include <cstdio>

#include "platform/gbk.h"

namespace hub {
namespace {

std::string number(double v) {
  if (std::isinf(v)) return "+Inf";
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.6g", v);
  return buffer;
}

void gauge(std::string& out, const char* name, const char* help, double value) {
  out += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " gauge\n" + name + " " + number(value) +
         "\n";
}

void counter(std::string& out, const char* name, const char* help, double value) {
  out += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " counter\n" + name + " " + number(value) +
         "\n";
}

// Text from the shop or a desk, shown as text, never as markup.
std::string html(std::string_view utf8) {
  std::string out;
  for (char c : utf8) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string fromGbk(std::string_view gbk) { return html(platform::gbkToUtf8(gbk)); }

std::string milliseconds(double seconds) {
  if (std::isinf(seconds)) return "&gt; 10 s";
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g ms", seconds * 1000);
  return buffer;
}

}  // namespace

void RecentLines::logLine(const std::string& line) {
  MutexLock lock(mutex_);
  lines_.push_back(line);
  if (lines_.size() > kKept) lines_.pop_front();
}

std::vector<std::string> RecentLines::lines() const {
  MutexLock lock(mutex_);
  return {lines_.begin(), lines_.end()};
}

std::string metricsText(const StatusReport& r, const HubMetrics& m) {
  std::string out;
  gauge(out, "orderhub_desks_online", "Desks logged in.", double(r.desks.size()));
  gauge(out, "orderhub_database_up", "The main database link is open (1) or down (0).", r.databaseUp ? 1 : 0);
  gauge(out, "orderhub_change_link_up", "The order-change database link is open.", r.changeLinkUp ? 1 : 0);
  gauge(out, "orderhub_read_links", "Database links of the read workers.", double(r.readLinks));
  gauge(out, "orderhub_read_links_up", "Read workers whose link to the read server was open after their last list.",
        double(r.readLinksUp));
  gauge(out, "orderhub_backlog_orders", "New orders waiting in the backlog for the first agent.",
        double(r.backlogOrders));
  gauge(out, "orderhub_journal_changes", "Order changes waiting to be written to the database.",
        double(r.changesWaiting));
  gauge(out, "orderhub_journal_notices", "New orders waiting for the database before they are announced.",
        double(r.noticesWaiting));
  out += "# HELP orderhub_requests_total Desk requests answered, by kind.\n# TYPE orderhub_requests_total counter\n";
  std::vector<HubMetrics::KindFigures> figures;
  for (int k = 0; k < HubMetrics::kKinds; ++k) figures.push_back(m.figures(HubMetrics::Kind(k)));
  for (int k = 0; k < HubMetrics::kKinds; ++k)
    out += "orderhub_requests_total{kind=\"" + std::string(HubMetrics::kKindNames[k]) + "\"} " +
           std::to_string(figures[k].count) + "\n";
  out +=
      "# HELP orderhub_request_seconds Time from a desk's request to its answer, by kind.\n"
      "# TYPE orderhub_request_seconds histogram\n";
  for (int k = 0; k < HubMetrics::kKinds; ++k) {
    const std::string kind = "kind=\"" + std::string(HubMetrics::kKindNames[k]) + "\"";
    std::uint64_t cumulative = 0;
    for (std::size_t b = 0; b <= HubMetrics::kBuckets.size(); ++b) {
      cumulative += figures[k].buckets[b];
      const std::string le = b < HubMetrics::kBuckets.size() ? number(HubMetrics::kBuckets[b]) : "+Inf";
      out += "orderhub_request_seconds_bucket{" + kind + ",le=\"" + le + "\"} " + std::to_string(cumulative) + "\n";
    }
    out += "orderhub_request_seconds_sum{" + kind + "} " + number(figures[k].sumSeconds) + "\n";
    out += "orderhub_request_seconds_count{" + kind + "} " + std::to_string(figures[k].count) + "\n";
  }
  counter(out, "orderhub_new_orders_total", "New-order notices the hub answered \"ok\".", double(m.newOrders()));
  counter(out, "orderhub_logins_refused_total", "Logins refused for a wrong name or password.",
          double(m.loginsRefused()));
  return out;
}

std::pair<int, std::string> healthOf(const StatusReport& r) {
  if (r.databaseUp) return {200, "ok\n"};
  return {503, "database link down" + (r.databaseError.empty() ? std::string() : ": " + r.databaseError) + "\n"};
}

std::string statusPage(const StatusReport& r, const HubMetrics& m, const std::string& now) {
  static constexpr const char* kKindTitles[HubMetrics::kKinds] = {"登录",     "订单列表", "商品列表", "搜索",
                                                                  "订单历史", "订单修改", "聊天",     "心跳"};
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
      "<meta http-equiv=\"refresh\" content=\"5\"><title>订单台服务端状态</title>"
      "<style>body{font-family:sans-serif;margin:1em 2em}table{border-collapse:collapse;margin-bottom:1em}"
      "td,th{border:1px solid #bbb;padding:2px 8px;text-align:left}.bad{color:#b00;font-weight:bold}"
      "pre{background:#f4f4f4;padding:6px}</style></head><body>\n";
  out += "<h1>订单台服务端状态</h1><p>" + html(now) + " （每 5 秒刷新）</p>\n";

  out += "<h2>在线客服 (" + std::to_string(r.desks.size()) + ")</h2>\n<table><tr><th>用户</th><th>地址</th><th>登录时间</th></tr>\n";
  for (const auto& d : r.desks)
    out += "<tr><td>" + fromGbk(d.user) + "</td><td>" + html(d.address) + "</td><td>" + html(d.since) +
           "</td></tr>\n";
  out += "</table>\n";

  auto state = [](bool up) { return up ? std::string("正常") : std::string("<span class=\"bad\">断开</span>"); };
  out += "<h2>数据库连接</h2>\n<table>\n";
  out += "<tr><td>主库连接 (登录、新订单)</td><td>" + state(r.databaseUp) +
         (r.databaseUp || r.databaseError.empty() ? std::string() : " " + fromGbk(r.databaseError)) + "</td></tr>\n";
  out += "<tr><td>订单修改连接</td><td>" + state(r.changeLinkUp) + "</td></tr>\n";
  out += "<tr><td>列表读取连接" + (r.readReplica ? " (只读库 " + html(r.readServer) + ")" : std::string(" (主库)")) +
         "</td><td>" + std::to_string(r.readLinksUp) + " / " + std::to_string(r.readLinks) +
         " 已连接 (连接在第一次列表时打开)</td></tr>\n</table>\n";

  out += "<h2>待处理</h2>\n<table>\n";
  out += "<tr><td>积压新订单 (等待第一位客服登录)</td><td>" + std::to_string(r.backlogOrders) + "</td></tr>\n";
  out += "<tr><td>待写入数据库的订单修改</td><td>" + std::to_string(r.changesWaiting) + "</td></tr>\n";
  out += "<tr><td>待数据库恢复后通知的新订单</td><td>" + std::to_string(r.noticesWaiting) + "</td></tr>\n</table>\n";

  out += "<h2>最近一分钟的请求</h2>\n<table><tr><th>请求</th><th>次数</th><th>p99</th><th>启动以来</th></tr>\n";
  for (int k = 0; k < HubMetrics::kKinds; ++k) {
    const auto f = m.figures(HubMetrics::Kind(k));
    out += "<tr><td>" + std::string(kKindTitles[k]) + "</td><td>" + std::to_string(f.lastMinute) + "</td><td>" +
           (f.lastMinute ? "≤ " + milliseconds(f.lastMinuteP99) : std::string("—")) + "</td><td>" +
           std::to_string(f.count) + "</td></tr>\n";
  }
  out += "</table>\n<p>新订单 " + std::to_string(m.newOrders()) + " 个，被拒绝的登录 " +
         std::to_string(m.loginsRefused()) + " 次 (启动以来)</p>\n";

  out += "<h2>最近的日志</h2>\n<pre>";
  for (const auto& line : r.lastLines) out += fromGbk(line) + "\n";
  out += "</pre>\n</body></html>\n";
  return out;
}

}  // namespace hub

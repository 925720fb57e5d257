#include "hub/core/log_file.h"

#include <chrono>
#include <optional>

#include "platform/gbk.h"

namespace hub {
namespace {

constexpr std::string_view kPrefix = "orderhub-";
constexpr std::string_view kSuffix = ".log";

// "YYYY-MM-DD" as days since 1970, nothing when it is no date.
std::optional<int> dayNumber(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  int parts[3] = {};
  const std::size_t at[3][2] = {{0, 4}, {5, 2}, {8, 2}};
  for (int i = 0; i < 3; ++i)
    for (std::size_t k = at[i][0]; k < at[i][0] + at[i][1]; ++k) {
      if (text[k] < '0' || text[k] > '9') return std::nullopt;
      parts[i] = parts[i] * 10 + (text[k] - '0');
    }
  const std::chrono::year_month_day date{std::chrono::year(parts[0]), std::chrono::month(unsigned(parts[1])),
                                         std::chrono::day(unsigned(parts[2]))};
  if (!date.ok()) return std::nullopt;
  return std::chrono::sys_days(date).time_since_epoch().count();
}

}  // namespace

LogFile::LogFile(std::filesystem::path directory, int days)
    : directory_(std::move(directory)), days_(std::max(days, 1)), queue_([this](const std::string& l) { write(l); }) {}

LogFile::~LogFile() = default;

std::string LogFile::fileNameOf(const std::string& day) { return std::string(kPrefix) + day + std::string(kSuffix); }

void LogFile::write(const std::string& line) {
  const std::string day = line.substr(0, 10);
  if (day != day_ && dayNumber(day)) {
    out_.close();
    day_ = day;
    out_.open(directory_ / fileNameOf(day), std::ios::app | std::ios::binary);
    removeOld(day);
  }
  if (!out_.is_open()) return;
  out_ << platform::gbkToUtf8(line) << '\n';
  out_.flush();  // a crash must not take the last lines with it
}

void LogFile::removeOld(const std::string& today) {
  const auto now = dayNumber(today);
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(directory_, ec)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix)) continue;
    const auto day = dayNumber(std::string_view(name).substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size()));
    if (day && now && *now - *day >= days_) std::filesystem::remove(entry.path(), ec);
  }
}

}  // namespace hub

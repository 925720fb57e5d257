#include "hub/core/shop_settings.h"

#include <charconv>
#include <string>

#include "hub/core/clock.h"
#include "hub/core/database_link.h"

namespace hub {
namespace {

// PHP's intval of a setting: its leading decimal digits after blanks, 0 for none.
long leadingNumber(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  long value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

}  // namespace

StockRule ShopSettings::ruleOf(std::optional<std::string_view> useStorage, std::optional<std::string_view> stockDecTime) {
  StockRule rule;
  rule.useStorage = useStorage && *useStorage == "1";
  rule.takenAtShipping = !stockDecTime || leadingNumber(*stockDecTime) == 0;
  return rule;
}

std::optional<StockRule> ShopSettings::stockRule(DatabaseLink& link) {
  {
    MutexLock lock(mutex_);
    if (rule_ && clock_.steady() - readAt_ < kKeptFor) return rule_;
  }
  auto rows = link.query("SELECT code, value FROM ecs_shop_config WHERE code IN ('use_storage', 'stock_dec_time')");
  if (!rows) return std::nullopt;
  std::optional<std::string> useStorage, stockDecTime;
  const int code = rows->column("code"), value = rows->column("value");
  while (rows->next()) {
    if (rows->text(code) == "use_storage") useStorage = std::string(rows->text(value));
    else stockDecTime = std::string(rows->text(value));
  }
  const StockRule rule = ruleOf(useStorage, stockDecTime);
  MutexLock lock(mutex_);
  rule_ = rule;
  readAt_ = clock_.steady();
  return rule;
}

}  // namespace hub

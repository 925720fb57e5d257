#pragma once
// The shop's own settings that decide what a shipment writes, read from
// ecs_shop_config as ECSHOP reads them (never assumed), and kept for at
// most ten seconds, so that an administrator's change in the back office
// counts from the next shipment but one a second does not ask each time.
#include <chrono>
#include <optional>
#include <string_view>

#include "hub/core/annotated_mutex.h"

namespace hub {

class Clock;
class DatabaseLink;

struct StockRule {
  bool useStorage = false;     // use_storage is "1": the shop keeps stock
  bool takenAtShipping = false;  // stock_dec_time is 0 (SDT_SHIP)
  // The shipment takes the goods from stock.
  bool shippingTakesStock() const { return useStorage && takenAtShipping; }
};

class ShopSettings {
 public:
  static constexpr std::chrono::milliseconds kKeptFor{10000};

  explicit ShopSettings(const Clock& clock) : clock_(clock) {}

  // The shop's rule as last read, asked on `link` when older than
  // kKeptFor; nothing when it cannot be read (the link failed). A setting
  // the table lacks reads as ECSHOP's own code reads it: use_storage as
  // not "1", stock_dec_time as 0.
  std::optional<StockRule> stockRule(DatabaseLink& link) EXCLUDES(mutex_);

  // How ECSHOP compares the two values (PHP: == '1', == 0).
  static StockRule ruleOf(std::optional<std::string_view> useStorage, std::optional<std::string_view> stockDecTime);

 private:
  const Clock& clock_;
  Mutex mutex_;  // taken last, held for no statement
  std::optional<StockRule> rule_ GUARDED_BY(mutex_);
  std::chrono::milliseconds readAt_ GUARDED_BY(mutex_){};
};

}  // namespace hub

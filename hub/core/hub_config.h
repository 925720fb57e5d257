#pragma once
// The hub's settings: setup.ini beside the executable, section [DATABASE].
// Values are GBK bytes as they stand in the file; nothing is written back.
#include <filesystem>
#include <optional>
#include <string>

#include "hub/core/address_allowlist.h"

namespace hub {

struct HubConfig {
  std::string data;    // DATA: database name
  std::string server;  // SERVER: host
  std::string name;    // NAME: MySQL user
  std::string pass;    // PASS: MySQL password
  std::string road;    // ROAD: exchange directory, ends with a separator
  int port = 0;        // PORT: 0 is the client library's default
  std::string keyText; // KEYTEXT: the payload cipher's key text, shared with the desks
  // NOTICEFROM: who may send new-order notices; empty is loopback only.
  AddressAllowlist noticeFrom = AddressAllowlist::loopbackOnly();
  // SHOPLOG: "0" writes an order change's columns only, anything else also
  // the shop's history row and times.
  bool shopLog = true;
  // SHOPSHIP: "0" writes a shipment as the desk's change only, anything else
  // also the delivery order, stock, points and bonus as the back office does.
  bool shopShip = true;
  // READLINKS: database links of the read workers (order and goods lists).
  int readLinks = kDefaultReadLinks;

  static constexpr const char* kFileName = "setup.ini";
  static constexpr const char* kSection = "DATABASE";
  static constexpr const char* kKeyTextKey = "KEYTEXT";
  static constexpr const char* kNoticeFromKey = "NOTICEFROM";
  static constexpr const char* kShopLogKey = "SHOPLOG";
  static constexpr const char* kShopShipKey = "SHOPSHIP";
  static constexpr const char* kReadLinksKey = "READLINKS";
  static constexpr int kDefaultReadLinks = 4;
  static constexpr int kMaxReadLinks = 64;

  // Missing file, section or key: empty text (PORT 0, READLINKS 4; a
  // READLINKS below 1 is 1, one above kMaxReadLinks is that many). A missing or empty
  // key text, or a NOTICEFROM that does not parse, stops the hub: `error`
  // says why.
  static std::optional<HubConfig> load(const std::filesystem::path& file, std::string* error = nullptr);
};

// PORT as the hub reads it: leading decimal digits (sign allowed), else 0.
int parsePortSetting(const std::string& text);

}  // namespace hub

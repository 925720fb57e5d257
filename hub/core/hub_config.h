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

  // Desks over TLS: TLSPORT (0 none), its certificate and key (PEM, made at
  // the first start when both are missing), PLAINPORT (0 closes the
  // original port).
  int tlsPort = kDefaultTlsPort;
  std::filesystem::path tlsCert, tlsKey;
  int plainPort = kDefaultPlainPort;
  // STATUSPORT (0 off): the administrator's HTTP view, for STATUSFROM only.
  int statusPort = 0;
  AddressAllowlist statusFrom = AddressAllowlist::loopbackOnly();
  // LOGDAYS: days the windowed hub keeps its daily log files.
  int logDays = kDefaultLogDays;
  // READSERVER, READPORT, READNAME, READPASS: a replica for the read
  // workers; an empty READSERVER reads from the shop's own server.
  std::string readServer, readName, readPass;
  int readPort = 0;

  static constexpr const char* kFileName = "setup.ini";
  static constexpr const char* kSection = "DATABASE";
  static constexpr const char* kKeyTextKey = "KEYTEXT";
  static constexpr const char* kNoticeFromKey = "NOTICEFROM";
  static constexpr const char* kShopLogKey = "SHOPLOG";
  static constexpr const char* kShopShipKey = "SHOPSHIP";
  static constexpr const char* kReadLinksKey = "READLINKS";
  static constexpr int kDefaultReadLinks = 4;
  static constexpr int kMaxReadLinks = 64;
  static constexpr int kDefaultTlsPort = 3125;
  static constexpr int kDefaultPlainPort = 3124;
  static constexpr int kDefaultLogDays = 14;
  static constexpr const char* kTlsCertFile = "orderhub.crt";
  static constexpr const char* kTlsKeyFile = "orderhub.key";

  // Missing file, section or key: empty text (PORT 0, READLINKS 4, TLSPORT
  // 3125, PLAINPORT 3124, LOGDAYS 14, READPORT PORT, READNAME NAME,
  // READPASS PASS; TLSCERT and TLSKEY beside the file, a relative name
  // too; a
  // READLINKS below 1 is 1, one above kMaxReadLinks is that many). A missing or empty
  // key text, a NOTICEFROM or STATUSFROM that does not parse, a port
  // outside 0..65535, or both desk ports 0 stops the hub: `error` says why.
  static std::optional<HubConfig> load(const std::filesystem::path& file, std::string* error = nullptr);
};

// PORT as the hub reads it: leading decimal digits (sign allowed), else 0.
int parsePortSetting(const std::string& text);

}  // namespace hub

#pragma once
// The desk's settings: "config.ini" beside the executable, section [SETUP],
// every value the raw GBK bytes of its key (missing file or key: empty).
// The one reader of the file: the connection keys and the cipher's key text
// are read once at start-up; the parts with keys of their own (tracking, the
// sender on waybills) are handed them, read at each opening through
// setting() or settings(), so an edited file counts without a restart.
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace desk {

class DeskConfig {
 public:
  static constexpr std::string_view kFileName = "config.ini";
  static constexpr std::string_view kSection = "SETUP";
  // The shared key text of the payload cipher (equal to the hub's).
  static constexpr std::string_view kKeyTextKey = "KEYTEXT";

  // Reads `file`; nothing (and `error` filled) when the key text is missing
  // or empty, so the desk never runs with an all-zero key.
  static std::optional<DeskConfig> load(const std::filesystem::path& file, std::string* error = nullptr);
  // config.ini in the directory of the running executable.
  static std::filesystem::path defaultFile();

  const std::string& server() const { return server_; }
  const std::string& address() const { return address_; }
  const std::string& road() const { return road_; }
  const std::string& keyText() const { return keyText_; }
  // TLS=1: the hub is reached over TLS on TLSPORT (3125), its certificate
  // checked against HUBCERT (its SHA-256 fingerprint; empty: the system's
  // certificate authorities). Otherwise the original port 3124.
  bool tls() const { return tls_; }
  int hubPort() const { return hubPort_; }
  const std::string& hubCert() const { return hubCert_; }
  static constexpr int kPlainPort = 3124;
  static constexpr int kTlsPort = 3125;

  // Any key of [SETUP], read from the file now (GBK bytes, empty if absent).
  std::string setting(std::string_view key) const;
  // PRINTFONT: the font family waybills print in, read now (empty: the default).
  std::string printFont() const { return setting("PRINTFONT"); }

  // For tests and tools: values given directly.
  static DeskConfig fromValues(std::string server, std::string address, std::string road, std::string keyText);

  // Several keys of [SETUP] read together from the file now, in the order
  // asked: what the parts with keys of their own are handed.
  std::vector<std::string> settings(std::initializer_list<std::string_view> keys) const;
  // Over `file` for the keys read at each use (setting(), settings()); the
  // start-up keys stay empty. For windows opened without the desk's loaded
  // settings (tools, tests).
  static DeskConfig forFile(const std::filesystem::path& file);

 private:
  std::filesystem::path file_;
  std::string server_, address_, road_, keyText_;
  bool tls_ = false;
  int hubPort_ = kPlainPort;
  std::string hubCert_;
};

}  // namespace desk

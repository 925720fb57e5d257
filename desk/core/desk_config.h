#pragma once
// The desk's settings: "config.ini" beside the executable, section [SETUP],
// every value the raw GBK bytes of its key (missing file or key: empty).
// The connection keys and the cipher's key text are read once at start-up;
// other parts read their own keys (AppKey, the sender) at each opening
// through setting(), so an edited file counts without a restart.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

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

  // Any key of [SETUP], read from the file now (GBK bytes, empty if absent).
  std::string setting(std::string_view key) const;
  // PRINTFONT: the font family waybills print in, read now (empty: the default).
  std::string printFont() const { return setting("PRINTFONT"); }

  // For tests and tools: values given directly.
  static DeskConfig fromValues(std::string server, std::string address, std::string road, std::string keyText);

 private:
  std::filesystem::path file_;
  std::string server_, address_, road_, keyText_;
};

}  // namespace desk

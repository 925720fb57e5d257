#include "hub/core/exchange_directory.h"

#include <system_error>

#include "hub/core/hub_texts.h"
#include "platform/files.h"
#include "protocol/gbk_text.h"
#include "protocol/messages.h"
#include "protocol/payload_cipher.h"

namespace hub {
namespace {

bool isLeadByte(char c) { return static_cast<unsigned char>(c) >= 0x80; }

// A lead byte and the byte after it form one character only when that byte
// can be a GBK trail byte (0x40 and up): "/", ":" and "." never are.
bool startsPair(std::string_view s, std::size_t i) {
  return isLeadByte(s[i]) && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) >= 0x40;
}

bool exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::path(path), ec);
}

// "<name>.txt.tmp<digits>-<digits>", as writeFileAtomically names its temporaries.
bool isExchangeTemporary(const std::string& name) {
  const auto at = name.rfind(".txt.tmp");
  if (at == std::string::npos || at == 0) return false;
  const std::string_view tail = std::string_view(name).substr(at + 8);
  const auto dash = tail.find('-');
  auto digits = [](std::string_view d) {
    return !d.empty() && d.find_first_not_of("0123456789") == std::string_view::npos;
  };
  return dash != std::string_view::npos && digits(tail.substr(0, dash)) && digits(tail.substr(dash + 1));
}

}  // namespace

ExchangeDirectory::ExchangeDirectory(std::string road, const proto::PayloadCipher& cipher, HubLog& log)
    : road_(std::move(road)), cipher_(cipher), log_(log) {}

bool ExchangeDirectory::isBareName(std::string_view name) {
  if (name.empty()) return false;
  // GBK-aware: the trail byte of a double-byte character may be 0x5C ("\")
  // and is part of the character, not a separator.
  for (std::size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (startsPair(name, i)) {
      ++i;
      continue;
    }
    if (c == '/' || c == '\\' || c == ':' || c == '\0') return false;
    if (c == '.' && i + 1 < name.size() && name[i + 1] == '.') return false;
  }
  return true;
}

std::string ExchangeDirectory::fileNamePart(std::string_view userName) {
  std::string out;
  out.reserve(userName.size());
  for (std::size_t i = 0; i < userName.size(); ++i) {
    char c = userName[i];
    if (startsPair(userName, i)) {
      out += c;
      out += userName[++i];
      continue;
    }
    bool unsafe = c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20 || isLeadByte(c) ||
                  (c == '.' && !out.empty() && out.back() == '.');
    out += unsafe ? '_' : c;
  }
  return out;
}

std::string ExchangeDirectory::writeList(std::string_view userName, std::int64_t count, std::string_view text) {
  const std::string stem = fileNamePart(userName) + std::to_string(count);
  std::string name = stem + ".txt";
  // A file still there was handed out and not yet fetched: keep it.
  for (int n = 2; exists(pathOf(name)); ++n) name = stem + "-" + std::to_string(n) + ".txt";
  writeLogged(pathOf(name), cipher_.encrypt(text), /*durable=*/false);
  return name;
}

bool ExchangeDirectory::writeLogged(const std::string& path, std::string_view bytes, bool durable) {
  std::string error;
  if (platform::writeFileAtomically(path, bytes, durable, &error)) return true;
  // A wrong ROAD, a full disk or lost rights would otherwise show only as
  // empty lists on the desks.
  log_.line(std::string(text::kExchangeWriteFailedPrefix) + path + " (" + error + ")");
  return false;
}

std::size_t ExchangeDirectory::removeStaleTemporaries() {
  // ROAD is a prefix of paths: its directory is that of any file in it.
  const std::filesystem::path dir = std::filesystem::path(pathOf("x")).parent_path();
  std::error_code ec;
  std::size_t removed = 0;
  for (std::filesystem::directory_iterator it(dir.empty() ? "." : dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code fileEc;
    if (isExchangeTemporary(it->path().filename().string()) && it->is_regular_file(fileEc))
      removed += std::filesystem::remove(it->path(), fileEc) ? 1 : 0;
  }
  return removed;
}

bool ExchangeDirectory::remove(std::string_view name) {
  if (!isBareName(name)) return false;
  std::error_code ec;
  std::filesystem::remove(std::filesystem::path(pathOf(name)), ec);
  return true;
}

bool ExchangeDirectory::appendBacklog(std::string_view line) {
  const std::string path = pathOf(proto::msg::kBacklogName);
  std::string text;
  if (auto bytes = platform::readFile(path); bytes && !bytes->empty()) {
    text = proto::textFromBytes(cipher_.decrypt(*bytes));
    if (text.empty()) {
      // Rewriting would lose the orders it holds: set it aside for the
      // administrator and start a new backlog.
      std::string aside = path + ".damaged-" + std::to_string(proto::countFromTime(log_.clock().now()));
      std::error_code ec;
      std::filesystem::rename(path, aside, ec);
      log_.line(std::string(text::kBacklogDamagedPrefix) + aside);
    }
  }
  text.append(line);
  text.append("\r\n");
  return writeLogged(path, cipher_.encrypt(text), /*durable=*/true);
}

}  // namespace hub

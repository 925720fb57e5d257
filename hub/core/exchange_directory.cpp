#include "hub/core/exchange_directory.h"

#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

#include "hub/core/hub_texts.h"
#include "platform/files.h"
#include "protocol/gbk_text.h"
#include "protocol/hex_text.h"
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

// "<name>.txt.tmp<digits>-<digits>" or "<name>.journal.tmp<digits>-<digits>",
// as writeFileAtomically names its temporaries of exchange files and of the
// journals it compacts.
bool isExchangeTemporary(const std::string& name) {
  auto digits = [](std::string_view d) {
    return !d.empty() && d.find_first_not_of("0123456789") == std::string_view::npos;
  };
  for (const std::string_view suffix : {".txt.tmp", ".journal.tmp"}) {
    const auto at = name.rfind(suffix);
    if (at == std::string::npos || at == 0) continue;
    const std::string_view tail = std::string_view(name).substr(at + suffix.size());
    const auto dash = tail.find('-');
    if (dash != std::string_view::npos && digits(tail.substr(0, dash)) && digits(tail.substr(dash + 1))) return true;
  }
  return false;
}

std::string randomHex(std::size_t digits) {
  std::array<unsigned char, 64> bytes{};
  const std::size_t wanted = std::min(bytes.size(), (digits + 1) / 2);
  std::size_t have = 0;
  while (have < wanted) {
    const ssize_t n = ::getrandom(bytes.data() + have, wanted - have, 0);
    if (n > 0) have += static_cast<std::size_t>(n);
  }
  std::string out = proto::toHex(std::string_view(reinterpret_cast<const char*>(bytes.data()), wanted));
  out.resize(digits);
  return out;
}

// "<path>.tmp<pid>-<n>", the shape removeStaleTemporaries looks for.
std::string temporaryOf(const std::string& path) {
  static std::atomic<unsigned long> serial{0};
  return path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
}

void removeQuietly(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove(std::filesystem::path(path), ec);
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

bool ExchangeDirectory::isListName(std::string_view name) {
  constexpr std::string_view kTail = ".txt";
  constexpr std::size_t kSuffix = 1 + kRandomHexDigits + kTail.size();
  if (name.size() <= kSuffix || !name.ends_with(kTail)) return false;
  const std::string_view random = name.substr(name.size() - kTail.size() - kRandomHexDigits, kRandomHexDigits);
  return name[name.size() - kSuffix] == '-' && random.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

std::string ExchangeDirectory::recordNewList(std::string_view userName, std::int64_t count) {
  // The web server hands out any file of the directory to whoever names it:
  // the random part keeps a list to the desk that was told its name.
  const std::string name =
      fileNamePart(userName) + std::to_string(count) + "-" + randomHex(kRandomHexDigits) + ".txt";
  std::string dropped;
  {
    MutexLock lock(writtenMutex_);
    auto& mine = byOwner_[std::string(userName)];
    if (mine.size() >= kMaxUnfetched) {
      // A desk that lists without fetching must not fill the disk.
      dropped = mine.front();
      mine.pop_front();
      written_.erase(dropped);
    }
    mine.push_back(name);
    written_[name] = {std::string(userName), log_.clock().steady()};
  }
  if (!dropped.empty()) removeQuietly(pathOf(dropped));
  return name;
}

std::string ExchangeDirectory::writeList(std::string_view userName, std::int64_t count, std::string_view text) {
  const std::string name = recordNewList(userName, count);
  writeLogged(pathOf(name), cipher_.encrypt(text), /*durable=*/false);
  return name;
}

std::unique_ptr<ListFileWriter> ExchangeDirectory::beginList() {
  // Named as a temporary of a list, so that one a crash left is removed at the next start.
  std::string path = temporaryOf(pathOf("list-" + randomHex(kRandomHexDigits) + ".txt"));
  return std::make_unique<ListFileWriter>(std::move(path), cipher_);
}

std::string ExchangeDirectory::publishList(const ListFileWriter& list, std::string_view userName,
                                           std::int64_t count) {
  const std::string name = recordNewList(userName, count);
  const std::string path = pathOf(name);
  if (!list.ok()) {
    logWriteFailure(path, list.error());
    return name;
  }
  // A link appears whole at once, as a rename does.
  if (::link(list.path().c_str(), path.c_str()) == 0) return name;
  const std::string why = std::strerror(errno);
  std::error_code ec;
  const std::string copy = temporaryOf(path);
  if (std::filesystem::copy_file(list.path(), copy, ec) && !ec) {
    std::filesystem::rename(copy, path, ec);
    if (!ec) return name;
  }
  removeQuietly(copy);
  logWriteFailure(path, "link: " + why);
  return name;
}

bool ExchangeDirectory::writeLogged(const std::string& path, std::string_view bytes, bool durable) {
  std::string error;
  if (platform::writeFileAtomically(path, bytes, durable, &error)) return true;
  logWriteFailure(path, error);
  return false;
}

void ExchangeDirectory::logWriteFailure(const std::string& path, const std::string& error) {
  // A wrong ROAD, a full disk or lost rights would otherwise show only as
  // empty lists on the desks.
  log_.line(std::string(text::kExchangeWriteFailedPrefix) + path + " (" + error + ")");
}

std::size_t ExchangeDirectory::removeStaleTemporaries() {
  std::error_code ec;
  std::size_t removed = 0;
  for (std::filesystem::directory_iterator it(directory(), ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code fileEc;
    if (isExchangeTemporary(it->path().filename().string()) && it->is_regular_file(fileEc))
      removed += std::filesystem::remove(it->path(), fileEc) ? 1 : 0;
  }
  return removed;
}

void ExchangeDirectory::deleteRecorded(const std::string& name) {
  const auto it = written_.find(name);
  if (it == written_.end()) return;
  auto owner = byOwner_.find(it->second.owner);
  if (owner != byOwner_.end()) {
    std::erase(owner->second, name);
    if (owner->second.empty()) byOwner_.erase(owner);
  }
  written_.erase(it);
}

bool ExchangeDirectory::removeFetched(std::string_view userName, std::string_view name) {
  if (!isBareName(name)) return false;
  const std::string file(name);
  if (name != proto::msg::kBacklogName) {
    MutexLock lock(writtenMutex_);
    const auto it = written_.find(file);
    // Not the hub's, already deleted, or another desk's list it has not fetched yet.
    if (it == written_.end() || it->second.owner != userName) return false;
    deleteRecorded(file);
  }
  removeQuietly(pathOf(file));
  return true;
}

std::filesystem::path ExchangeDirectory::directory() const {
  // ROAD is a prefix of paths: its directory is that of any file in it.
  const std::filesystem::path dir = std::filesystem::path(pathOf("x")).parent_path();
  return dir.empty() ? "." : dir;
}

std::size_t ExchangeDirectory::sweep() {
  const auto cutoff = log_.clock().steady() - std::chrono::duration_cast<std::chrono::milliseconds>(kMaxAge);
  std::vector<std::string> old;
  {
    MutexLock lock(writtenMutex_);
    for (const auto& [name, w] : written_)
      if (w.at <= cutoff) old.push_back(name);
    for (const auto& name : old) deleteRecorded(name);
  }
  for (const auto& name : old) removeQuietly(pathOf(name));
  std::size_t removed = old.size();
  // Lists an earlier run wrote and no desk fetched: only their files tell their age.
  const auto fileCutoff = std::filesystem::file_time_type::clock::now() - kMaxAge;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(directory(), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!isListName(name)) continue;
    {
      MutexLock lock(writtenMutex_);
      if (written_.contains(name)) continue;
    }
    std::error_code fileEc;
    if (!it->is_regular_file(fileEc) || it->last_write_time(fileEc) > fileCutoff || fileEc) continue;
    removed += std::filesystem::remove(it->path(), fileEc) ? 1 : 0;
  }
  return removed;
}

std::size_t ExchangeDirectory::backlogCount() const {
  const auto bytes = platform::readFile(pathOf(proto::msg::kBacklogName));
  if (!bytes || bytes->empty()) return 0;
  const std::string text = proto::textFromBytes(cipher_.decrypt(*bytes));
  std::size_t lines = 0;
  for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++lines;
  return lines;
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

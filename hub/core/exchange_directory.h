#pragma once
// The exchange directory (ROAD): encrypted list files handed to the desks,
// the new-order backlog, and deletion on a desk's request. A file's path is
// ROAD followed directly by its name. The backlog and deletions are used
// under the hub lock; list files are written by the one thread that handles
// desk requests, which alone writes and deletes them.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "hub/core/hub_log.h"

namespace proto {
class PayloadCipher;
}

namespace hub {

class ExchangeDirectory {
 public:
  ExchangeDirectory(std::string road, const proto::PayloadCipher& cipher, HubLog& log);

  // Encrypts `text` and writes it whole under a fresh name made of the user
  // name and the time count; gives the name, also when writing failed (the
  // desk then finds no file). A name still on disk is never reused.
  std::string writeList(std::string_view userName, std::int64_t count, std::string_view text);

  // Deletes a file named by a desk; a name that is not bare is refused.
  // False when refused; a missing file is no error.
  bool remove(std::string_view name);

  // Appends one line ("\r\n" added) to the backlog, durably. False (and a
  // log line) when it could not be written.
  bool appendBacklog(std::string_view line);

  // Temporaries of exchange files whose writing a crash cut short
  // ("<name>.txt.tmp<pid>-<n>"); gives how many were removed.
  std::size_t removeStaleTemporaries();

  std::string pathOf(std::string_view name) const { return road_ + std::string(name); }
  const std::string& road() const { return road_; }

  // A name without path separators, drive colons or "..", not empty.
  static bool isBareName(std::string_view name);
  // The user name as it may stand in a file name (see isBareName).
  static std::string fileNamePart(std::string_view userName);

 private:
  // Atomic write; a failure is logged with the path and the reason.
  bool writeLogged(const std::string& path, std::string_view bytes, bool durable);

  std::string road_;
  const proto::PayloadCipher& cipher_;
  HubLog& log_;
};

}  // namespace hub

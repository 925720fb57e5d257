/*
 * Splits the text in two: its first bytes wait in a head buffer, the rest goes through a pending
 * buffer to the file in whole blocks. At most one run is in flight on another thread, and its
 * future brings its error back to the writer's own thread, so the error text needs no lock.
 * Restarting, finishing and destroying each wait for that run before they touch the descriptor.
 * The first error is kept and stops later runs.
 */
#include "hub/core/list_file_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <system_error>

#include "protocol/payload_cipher.h"

namespace hub {
namespace {
constexpr std::size_t kBlock = 8;

std::string systemError(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// Empty, or what failed.
std::string writeAt(int fd, std::uint64_t offset, std::string_view bytes) {
  // pwrite may take fewer bytes than asked, so the loop goes on from where it stopped; an
  // interrupted call is simply repeated.
  while (!bytes.empty()) {
    const ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return systemError("write");
    bytes.remove_prefix(static_cast<std::size_t>(n));
    offset += static_cast<std::uint64_t>(n);
  }
  return {};
}

std::string encipherAndWrite(int fd, const proto::PayloadCipher& cipher, const std::string& blocks,
                             std::uint64_t offset) {
  return writeAt(fd, offset, cipher.encryptBlocks(blocks));
}
}  // namespace

ListFileWriter::ListFileWriter(std::string path, const proto::PayloadCipher& cipher)
    : path_(std::move(path)), cipher_(cipher) {
  fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd_ < 0) fail("open");
  pending_.reserve(kSmallRun + kBlock);
}

ListFileWriter::~ListFileWriter() {
  // The run behind uses the descriptor and the cipher, so it must end before the descriptor is
  // closed.
  awaitBehind();
  if (fd_ >= 0) ::close(fd_);
  ::unlink(path_.c_str());
}

std::size_t ListFileWriter::runSize() const { return written_ < kSmallRunsUpTo ? kSmallRun : kRun; }

void ListFileWriter::fail(const char* what) { fail(systemError(what)); }

void ListFileWriter::fail(std::string error) {
  if (error_.empty()) error_ = std::move(error);
}

void ListFileWriter::awaitBehind() {
  if (!behind_.valid()) return;
  std::string error = behind_.get();
  if (!error.empty()) fail(std::move(error));
}

void ListFileWriter::append(std::string_view text) {
  length_ += text.size();
  // Head bytes never reach pending_: they can be enciphered only with the final length, which
  // finish() knows.
  if (head_.size() < proto::PayloadCipher::kHeadBytes) {
    const std::size_t take = std::min(text.size(), proto::PayloadCipher::kHeadBytes - head_.size());
    head_.append(text.substr(0, take));
    text.remove_prefix(take);
  }
  pending_.append(text);
  if (pending_.size() >= runSize()) writeRun(false);
}

void ListFileWriter::restart() {
  // A run still being written would land after the truncation.
  awaitBehind();
  head_.clear();
  pending_.clear();
  length_ = 0;
  written_ = 0;
  if (fd_ >= 0 && ::ftruncate(fd_, 0) != 0) fail("truncate");
}

void ListFileWriter::writeRun(bool last) {
  // Rounds down to whole blocks: 65541 pending bytes give 65536, and 5 stay for the next run. In
  // the last run 13 bytes are padded with zeros to 16; length_ does not count the padding.
  std::size_t whole = pending_.size() / kBlock * kBlock;
  if (last && whole < pending_.size()) {
    pending_.resize(whole + kBlock, '\0');
    whole = pending_.size();
  }
  if (whole == 0 || !ok()) return;
  // The whole blocks go; the few bytes after them start the next run.
  auto run = std::make_shared<std::string>();
  run->swap(pending_);
  pending_.assign(*run, whole);
  run->resize(whole);
  // The first block's place is left free: the first run goes to offset 8 and, after 65536 bytes,
  // the next to 65544. Taken before written_ moves on.
  const std::uint64_t offset = kBlock + written_;
  written_ += whole;
  pending_.reserve(runSize() + kBlock);
  awaitBehind();  // at most one run behind: the hub holds two runs of a list
  if (!last) {
    try {
      // The run is shared, not moved in, so its bytes are still here for the write below if no
      // thread starts.
      behind_ = std::async(std::launch::async, [fd = fd_, &cipher = cipher_, run, offset] {
        return encipherAndWrite(fd, cipher, *run, offset);
      });
      return;
    } catch (const std::system_error&) {
      // No thread to be had: written here, the bytes are the same.
    }
  }
  if (auto error = encipherAndWrite(fd_, cipher_, *run, offset); !error.empty()) fail(std::move(error));
}

bool ListFileWriter::finish() {
  if (fd_ < 0) return false;
  awaitBehind();  // the last run is written here
  if (length_ > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
    if (::ftruncate(fd_, 0) != 0) fail("truncate");
  } else if (length_ > 0) {
    writeRun(true);
    if (ok())
      if (auto error = writeAt(fd_, 0, cipher_.encryptHead(static_cast<std::size_t>(length_), head_)); !error.empty())
        fail(std::move(error));
  }
  if (::close(fd_) != 0) fail("close");
  // Keeps the destructor from closing the descriptor a second time.
  fd_ = -1;
  return ok();
}

}  // namespace hub

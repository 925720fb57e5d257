#include "hub/core/list_file_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include "protocol/payload_cipher.h"

namespace hub {
namespace {
constexpr std::size_t kBlock = 8;
}

ListFileWriter::ListFileWriter(std::string path, const proto::PayloadCipher& cipher)
    : path_(std::move(path)), cipher_(cipher) {
  fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd_ < 0) fail("open");
  pending_.reserve(kRun + kBlock);
}

ListFileWriter::~ListFileWriter() {
  if (fd_ >= 0) ::close(fd_);
  ::unlink(path_.c_str());
}

void ListFileWriter::fail(const char* what) {
  if (error_.empty()) error_ = std::string(what) + ": " + std::strerror(errno);
}

void ListFileWriter::append(std::string_view text) {
  length_ += text.size();
  if (head_.size() < proto::PayloadCipher::kHeadBytes) {
    const std::size_t take = std::min(text.size(), proto::PayloadCipher::kHeadBytes - head_.size());
    head_.append(text.substr(0, take));
    text.remove_prefix(take);
  }
  pending_.append(text);
  if (pending_.size() >= kRun) writeRun(false);
}

void ListFileWriter::restart() {
  head_.clear();
  pending_.clear();
  length_ = 0;
  written_ = 0;
  if (fd_ >= 0 && ::ftruncate(fd_, 0) != 0) fail("truncate");
}

void ListFileWriter::writeAt(std::uint64_t offset, std::string_view bytes) {
  while (!bytes.empty() && ok()) {
    const ssize_t n = ::pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      fail("write");
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
    offset += static_cast<std::uint64_t>(n);
  }
}

void ListFileWriter::writeRun(bool last) {
  std::size_t whole = pending_.size() / kBlock * kBlock;
  if (last && whole < pending_.size()) {
    pending_.resize(whole + kBlock, '\0');
    whole = pending_.size();
  }
  if (whole == 0 || !ok()) return;
  const std::string blocks = cipher_.encryptBlocks(std::string_view(pending_).substr(0, whole));
  writeAt(kBlock + written_, blocks);
  written_ += blocks.size();
  pending_.erase(0, whole);
}

bool ListFileWriter::finish() {
  if (fd_ < 0) return false;
  if (length_ > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
    if (::ftruncate(fd_, 0) != 0) fail("truncate");
  } else if (length_ > 0) {
    writeRun(true);
    writeAt(0, cipher_.encryptHead(static_cast<std::size_t>(length_), head_));
  }
  if (::close(fd_) != 0) fail("close");
  fd_ = -1;
  return ok();
}

}  // namespace hub

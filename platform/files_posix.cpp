#include "platform/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform {

std::filesystem::path executableDir() {
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::filesystem::current_path(ec);
  return self.parent_path();
}

namespace {

bool failWith(std::string* error, const char* what) {
  if (error) *error = std::string(what) + ": " + std::strerror(errno);
  return false;
}

void syncDirectoryOf(const std::filesystem::path& file) {
  auto dir = file.parent_path();
  int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return;
  ::fsync(dfd);
  ::close(dfd);
}

bool writeAll(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

bool appendToFile(const std::filesystem::path& file, std::string_view bytes, bool durable, std::string* error) {
  std::error_code ec;
  const bool existed = std::filesystem::exists(file, ec);
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return failWith(error, "open");
  const off_t end = ::lseek(fd, 0, SEEK_END);
  if (end < 0 || !writeAll(fd, bytes) || (durable && ::fdatasync(fd) != 0)) {
    int saved = errno;
    if (end >= 0) (void)::ftruncate(fd, end);
    ::close(fd);
    errno = saved;
    return failWith(error, "write");
  }
  if (::close(fd) != 0) return failWith(error, "close");
  if (durable && !existed) syncDirectoryOf(file);
  return true;
}

bool writeFileAtomically(const std::filesystem::path& file, std::string_view bytes, bool durable,
                         std::string* error) {
  static std::atomic<unsigned> serial{0};
  auto tmp = file;
  tmp += ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
  auto fail = [&](const char* what) { return failWith(error, what); };
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return fail("open");
  if (!writeAll(fd, bytes)) {
    int saved = errno;
    ::close(fd);
    ::unlink(tmp.c_str());
    errno = saved;
    return fail("write");
  }
  if ((durable && ::fsync(fd) != 0) || ::close(fd) != 0) {
    int saved = errno;
    ::unlink(tmp.c_str());
    errno = saved;
    return fail("sync");
  }
  if (::rename(tmp.c_str(), file.c_str()) != 0) {
    int saved = errno;
    ::unlink(tmp.c_str());
    errno = saved;
    return fail("rename");
  }
  // The rename itself survives power loss only once its directory is synced.
  if (durable) syncDirectoryOf(file);
  return true;
}

bool replaceFile(const std::filesystem::path& from, const std::filesystem::path& to) {
  return ::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace platform

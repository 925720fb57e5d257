#include "platform/files.h"

#include <windows.h>

#include <atomic>
#include <string>

namespace platform {

std::filesystem::path executableDir() {
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (n == 0) {
      std::error_code ec;
      return std::filesystem::current_path(ec);
    }
    if (n < name.size()) {
      name.resize(n);
      return std::filesystem::path(name).parent_path();
    }
    name.resize(name.size() * 2);
  }
}

namespace {

bool failWith(std::string* error, const char* what, DWORD code = GetLastError()) {
  if (error) {
    char text[256] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text, sizeof text,
                   nullptr);
    std::string message(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
    *error = std::string(what) + ": " + (message.empty() ? "error " + std::to_string(code) : message);
  }
  return false;
}

bool writeAll(HANDLE file, std::string_view bytes) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const DWORD chunk = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
    DWORD written = 0;
    if (!WriteFile(file, p, chunk, &written, nullptr)) return false;
    p += written;
    left -= written;
  }
  return true;
}

}  // namespace

bool appendToFile(const std::filesystem::path& file, std::string_view bytes, bool durable, std::string* error) {
  HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return failWith(error, "open");
  LARGE_INTEGER end{};
  const bool atEnd = SetFilePointerEx(h, LARGE_INTEGER{}, &end, FILE_END) != 0;
  if (!atEnd || !writeAll(h, bytes) || (durable && !FlushFileBuffers(h))) {
    const DWORD code = GetLastError();
    // Cut back to where the file ended: no half record stays behind.
    if (atEnd && SetFilePointerEx(h, end, nullptr, FILE_BEGIN)) SetEndOfFile(h);
    CloseHandle(h);
    return failWith(error, "write", code);
  }
  if (!CloseHandle(h)) return failWith(error, "close");
  return true;
}

bool writeFileAtomically(const std::filesystem::path& file, std::string_view bytes, bool durable,
                         std::string* error) {
  static std::atomic<unsigned> serial{0};
  auto tmp = file;
  tmp += ".tmp" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(serial++);
  HANDLE h = CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return failWith(error, "open");
  if (!writeAll(h, bytes) || (durable && !FlushFileBuffers(h))) {
    const DWORD code = GetLastError();
    CloseHandle(h);
    DeleteFileW(tmp.c_str());
    return failWith(error, "write", code);
  }
  if (!CloseHandle(h)) {
    const DWORD code = GetLastError();
    DeleteFileW(tmp.c_str());
    return failWith(error, "close", code);
  }
  // Replaces the target in one step; write-through returns once the
  // rename is on disk, which a directory sync does on Linux.
  if (!MoveFileExW(tmp.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING | (durable ? MOVEFILE_WRITE_THROUGH : 0))) {
    const DWORD code = GetLastError();
    DeleteFileW(tmp.c_str());
    return failWith(error, "rename", code);
  }
  return true;
}

bool replaceFile(const std::filesystem::path& from, const std::filesystem::path& to) {
  return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

}  // namespace platform

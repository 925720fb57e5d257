#pragma once
// A fresh directory under the system's temporary directory, removed with
// everything in it at the end of the test.
#include <filesystem>
#include <string>

namespace testsupport {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  // The path with a trailing "/", as a ROAD setting wants it.
  std::string road() const { return path_.string() + "/"; }

 private:
  std::filesystem::path path_;
};

}  // namespace testsupport

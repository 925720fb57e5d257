#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The directory holding the running executable.
std::filesystem::path executableDir();

// Whole file as bytes; nothing when it cannot be read.
std::optional<std::string> readFile(const std::filesystem::path& file);

// Written whole or not at all: a temporary name in the same directory, then
// rename over the target. False (and no trace left) on any failure.
// `durable` also syncs the data to disk before the rename and the directory
// after it (survives power loss, not only a crash of the process).
bool writeFileAtomically(const std::filesystem::path& file, std::string_view bytes, bool durable = false,
                         std::string* error = nullptr);

// Appends to the end of a file (created when missing). On any failure the
// file is cut back to where it ended, so no half record stays behind.
// `durable` syncs the data (and a new file's directory entry) to disk first.
bool appendToFile(const std::filesystem::path& file, std::string_view bytes, bool durable = false,
                  std::string* error = nullptr);

// Renames `from` over `to` in one step, replacing a file already there
// (Windows' rename refuses an existing target). False on any failure.
bool replaceFile(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace platform

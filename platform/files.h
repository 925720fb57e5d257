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
// `durable` also syncs the data to disk before the rename (survives power
// loss, not only a crash of the process).
bool writeFileAtomically(const std::filesystem::path& file, std::string_view bytes, bool durable = false,
                         std::string* error = nullptr);

}  // namespace platform

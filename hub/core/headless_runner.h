#pragma once
// orderhub without a window: settings from setup.ini beside the executable,
// log lines on standard output as UTF-8, until SIGTERM or SIGINT.
#include <filesystem>

namespace hub {

inline constexpr long kTrimPeriodSeconds = 60;

// The exit code of the process: 0 after a clean stop, 1 when the hub cannot
// start (the reason on standard error).
int runHeadless(const std::filesystem::path& settingsFile);

}  // namespace hub

// orderhub. With a display it runs with its console window; "--headless",
// or no display, runs it without one (log lines on standard output).
#include <cstdlib>
#include <string_view>

#include "hub/core/headless_runner.h"
#include "hub/core/hub_config.h"
#include "platform/files.h"
#ifdef OD_HUB_WINDOWED
#include "hub/windowed_hub.h"
#endif

namespace {

bool askedHeadless(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::string_view(argv[i]) == "--headless") return true;
  return false;
}

[[maybe_unused]] bool displayAvailable() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const auto settings = platform::executableDir() / hub::HubConfig::kFileName;
  const bool headless = askedHeadless(argc, argv);
#ifdef OD_HUB_WINDOWED
  if (!headless && displayAvailable()) return hub::runWindowed(argc, argv, settings);
#endif
  (void)headless;
  return hub::runHeadless(settings);
}

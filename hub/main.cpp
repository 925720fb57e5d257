// orderhub. With a display it runs with its console window; "--headless",
// or no display, runs it without one (log lines on standard output).
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "hub/core/headless_runner.h"
#include "hub/core/hub_config.h"
#include "platform/descriptors.h"
#include "platform/files.h"
#include "protocol/tls_certificate.h"
#ifdef OD_HUB_WINDOWED
#include "hub/windowed_hub.h"
#endif

#ifndef OD_VERSION
#define OD_VERSION "unknown"
#endif

namespace {

bool hasOption(int argc, char** argv, std::string_view option) {
  for (int i = 1; i < argc; ++i)
    if (std::string_view(argv[i]) == option) return true;
  return false;
}

constexpr const char* kUsage =
    "Usage: orderhub [--headless | --tls-certificate]\n"
    "The order desk's hub: holds the shop database link, serves the agents' desks on\n"
    "TCP port 3124 (and over TLS on 3125) and passes the web shop's new-order notices\n"
    "(TCP port 3123) on.\n"
    "\n"
    "  --headless  run without the console window, log lines on standard output\n"
    "              (as it does anyway when there is no display)\n"
    "  --tls-certificate  make the TLS certificate and key (TLSCERT, TLSKEY) when\n"
    "              both are missing, print the certificate's SHA-256 fingerprint\n"
    "              for the desks' HUBCERT, and end\n"
    "  --help      show this text\n"
    "  --version   show the version\n"
    "\n"
    "Settings: %s, section [DATABASE].\n";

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
  if (hasOption(argc, argv, "--help")) {
    std::printf(kUsage, settings.string().c_str());
    return 0;
  }
  if (hasOption(argc, argv, "--version")) {
    std::printf("orderhub %s\n", OD_VERSION);
    return 0;
  }
  if (hasOption(argc, argv, "--tls-certificate")) {
    std::string error;
    const auto config = hub::HubConfig::load(settings, &error);
    auto credentials = config ? proto::tls::ensureCredentials(config->tlsCert, config->tlsKey,
                                                               proto::tls::localHostName(), &error)
                              : std::nullopt;
    if (!credentials) {
      std::fprintf(stderr, "orderhub: %s\n", error.c_str());
      return 1;
    }
    std::printf("%s%s\n%s\n", credentials->made ? "made " : "", credentials->certFile.c_str(),
                credentials->fingerprint.c_str());
    return 0;
  }
  const bool headless = hasOption(argc, argv, "--headless");
  // For either front end: each desk holds a descriptor, and 1024 (the soft
  // limit a service or shell often gives) is soon gone.
  platform::raiseDescriptorLimit();
#ifdef OD_HUB_WINDOWED
  if (!headless && displayAvailable()) return hub::runWindowed(argc, argv, settings);
#endif
  (void)headless;
  return hub::runHeadless(settings);
}

#include "hub/core/headless_runner.h"

#include <signal.h>

#include <csignal>
#include <cstdio>
#include <iostream>

#include "hub/core/database_link.h"
#include "hub/core/hub_config.h"
#include "hub/core/hub_service.h"
#include "platform/gbk.h"
#include "platform/working_set.h"

namespace hub {

int runHeadless(const std::filesystem::path& settingsFile) {
  std::string error;
  auto config = HubConfig::load(settingsFile, &error);
  if (!config) {
    std::cerr << "orderhub: " << error << "\n";
    return 1;
  }
  // Wait for the stop signal synchronously instead of in a handler.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);  // before any thread starts
  // A closed pipe on standard output must not end the hub.
  std::signal(SIGPIPE, SIG_IGN);

  SystemClock clock;
  QueuedLogSink out([](const std::string& line) {
    std::string utf8 = platform::gbkToUtf8(line);
    utf8 += '\n';
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    std::fflush(stdout);
  });
  HubLog log(clock, out);
  DatabaseLink db(DatabaseLink::paramsFrom(*config), log);
  proto::PayloadCipher cipher(config->keyText);
  HubService service(db, log, config->road, cipher);
  const HubOptions options = hubOptionsFrom(*config);
  if (!service.start(options))
    std::cerr << "orderhub: a listener could not open its port (3123, the desk ports or the status port), "
                 "or the TLS certificate is unusable: see the log\n";

  // Like the console's minute timer: hand freed memory back to the system,
  // or a burst of logins leaves the hub's resident size high for good.
  const timespec trimEvery{kTrimPeriodSeconds, 0};
  while (sigtimedwait(&stopSignals, nullptr, &trimEvery) < 0) platform::trimWorkingSet();
  service.stop();
  return 0;
}

}  // namespace hub

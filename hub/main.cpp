// orderhub. "--headless" runs the hub without a window; until the console
// window exists every start runs that way.
#include "hub/core/headless_runner.h"
#include "hub/core/hub_config.h"
#include "platform/files.h"

int main() { return hub::runHeadless(platform::executableDir() / hub::HubConfig::kFileName); }

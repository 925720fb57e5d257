// How many password guesses the login throttle lets through: attackers of
// six kinds run against the hub's own LoginThrottle on a clock moved second
// by second, each connection sending its next guess the moment the answer
// to its last one arrives. Prints guesses checked in the first minute, the
// first 10 minutes and the first hour.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "hub/core/clock.h"
#include "hub/core/login_throttle.h"

namespace {

struct Attack {
  const char* what;
  int connections;
  bool newNamePerGuess;     // spraying names; else one name
  bool addressPerConnection;  // from as many addresses; else one
};

void run(const Attack& a) {
  hub::ManualClock clock(0);
  hub::LoginThrottle throttle(clock);
  std::vector<bool> waiting(a.connections, false);
  long checked = 0, minute = 0, tenMinutes = 0, names = 0;
  for (int second = 0; second < 3600; ++second) {
    throttle.runDue();
    for (int c = 0; c < a.connections; ++c) {
      if (waiting[c]) continue;
      const std::string user = a.newNamePerGuess ? "guess" + std::to_string(names++) : "kefu1";
      const std::string address = a.addressPerConnection ? "10.0." + std::to_string(c / 256) + "." + std::to_string(c % 256) : "10.0.0.1";
      waiting[c] = true;
      // What the dispatcher does with a wrong password: hold the check, then
      // hold the answer for what is left of its delay.
      auto check = [&, c, user, address, arrived = clock.steady()] {
        ++checked;
        const auto delay = throttle.refused(user, address) - (clock.steady() - arrived);
        if (delay.count() <= 0)
          waiting[c] = false;
        else
          throttle.hold(c, delay, [&, c] { waiting[c] = false; });
      };
      if (!throttle.holdCheck(c, user, address, check)) check();
    }
    if (second == 59) minute = checked;
    if (second == 599) tenMinutes = checked;
    clock.advance(1);
  }
  std::printf("| %s | %d | %ld | %ld | %ld |\n", a.what, a.connections, minute, tenMinutes, checked);
}

}  // namespace

int main() {
  std::printf("| attacker | connections | guesses in minute 1 | in 10 minutes | in 1 hour |\n|---|---|---|---|---|\n");
  for (const Attack& a : {Attack{"one name, one address", 1, false, false},
                          Attack{"one name, 64 connections from one address", 64, false, false},
                          Attack{"one name, 64 connections from 64 addresses", 64, false, true},
                          Attack{"one name, 2,000 connections from 2,000 addresses", 2000, false, true},
                          Attack{"new names, one address", 1, true, false},
                          Attack{"new names, 64 connections from one address", 64, true, false}})
    run(a);
}

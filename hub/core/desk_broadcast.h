#pragma once
// Where a text for every logged-in desk goes from a thread that holds no
// hub lock (the change lane's "orderchanged|"): the hub state takes its
// lock and sends it through OnlineDesks.
#include <string>
#include <vector>

namespace hub {

class DeskBroadcast {
 public:
  virtual ~DeskBroadcast() = default;
  // In this order, to every desk logged in now.
  virtual void sendToAll(const std::vector<std::string>& texts) = 0;
};

}  // namespace hub

#pragma once
// A desk's order list or goods list goes out as an exchange file: written
// (enciphered) under the desk's name and the hub's time, then named in the
// answer. Needs no hub lock when used by the one thread that handles desk
// requests.
#include <string>

namespace hub {

class Clock;
class ExchangeDirectory;

// A list read under the hub lock, still to be written.
struct ListFile {
  enum Kind { Orders, Goods };
  Kind kind;
  std::string userName;
  std::string text;
};

class ListPublisher {
 public:
  ListPublisher(ExchangeDirectory& exchange, const Clock& clock) : exchange_(exchange), clock_(clock) {}

  // Writes the list's file; gives the answer naming it.
  std::string publish(const ListFile& list);

 private:
  ExchangeDirectory& exchange_;
  const Clock& clock_;
};

}  // namespace hub

/*
 * Stores a list through the exchange directory under the user's name and the current time, then
 * puts the file name this gives into the reply that fits the list's kind.
 */
#include "hub/core/list_publisher.h"

#include "hub/core/clock.h"
#include "hub/core/exchange_directory.h"
#include "protocol/messages.h"
#include "protocol/time_encoding.h"

namespace hub {

std::string ListPublisher::publish(const ListFile& list) {
  const std::string name = exchange_.writeList(list.userName, proto::countFromTime(clock_.now()), list.text);
  return list.kind == ListFile::Orders ? proto::msg::buildOrdersList(name) : proto::msg::buildOrderInfoReply(name);
}

}  // namespace hub

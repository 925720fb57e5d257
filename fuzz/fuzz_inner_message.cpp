// The inner-message reader on arbitrary bytes, and the writer read back.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "protocol/framing.h"

using namespace proto::frame;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  if (const auto m = readInnerMessage(in)) {
    // The data lie inside the input, after a header of at least 20 bytes.
    if (m->data.size() + 20 > size) std::abort();
    if (in.substr(0, 4) != "<Msg") std::abort();
  }
  if (size >= 4) {
    const MessageId id{in[0], in[1], in[2], in[3]};
    const auto back = readInnerMessage(innerMessage(id, in.substr(4)));
    if (!back || back->data != in.substr(4) || back->id != id) std::abort();
  }
  return 0;
}

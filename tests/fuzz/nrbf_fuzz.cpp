// The binary object stream reader alone, under hostile bytes: it must give a
// document or an error text, never a crash, a hang, a leak or an exception.
// A document it accepts must be one the writer can serialise again.

#include "core/persistence/nrbf.h"

#include <cstdint>
#include <span>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string error;
  const auto document = Core::nrbf::Read(std::span<const std::uint8_t>(data, size), &error);
  if (!document) {
    if (error.empty()) __builtin_trap();  // every refusal says why
    return 0;
  }
  if (!document->objects.contains(document->rootId)) __builtin_trap();  // an accepted stream has its root
  Core::nrbf::Write(*document);
  return 0;
}

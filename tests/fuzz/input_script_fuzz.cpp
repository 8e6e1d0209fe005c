// The --input pointer script reader under hostile text: a script or a
// "NAME:LINE: what" error, never a crash. What it accepts keeps its promises:
// frames never go backwards and every coordinate is a finite number.

#include "app/driver.h"

#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::vector<app::ScriptedPointer> script;
  std::string error;
  if (!app::ParseInputScript(in, "fuzz.txt", script, error)) {
    if (error.rfind("fuzz.txt:", 0) != 0) __builtin_trap();
    return 0;
  }
  int last = 0;
  for (const app::ScriptedPointer& p : script) {
    if (p.frame < last || !std::isfinite(p.x) || !std::isfinite(p.y)) __builtin_trap();
    last = p.frame;
  }
  return 0;
}

// tarvix-level-format FILE...: rewrites content JSON files in the
// repository's written form (see level_form.h). A file that does not parse is
// left untouched and reported; the exit code is 1 if any was.
#include "editor/level_form.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

int main(int argc, char** argv) {
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string path = argv[i];
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    editor::Json level;
    std::string error;
    if (!in || !editor::ReadLevelForm(text.str(), level, error)) {
      std::cerr << path << ": " << (error.empty() ? "cannot read" : error) << "\n";
      status = 1;
      continue;
    }
    const std::string formed = editor::WriteLevelForm(level);
    if (formed == text.str()) continue;
    const std::string temp = path + ".formatting";
    {
      std::ofstream out(temp, std::ios::binary | std::ios::trunc);
      out << formed;
      out.close();
      if (!out) {
        std::cerr << path << ": cannot write " << temp << "\n";
        std::remove(temp.c_str());
        status = 1;
        continue;
      }
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
      std::cerr << path << ": cannot replace\n";
      std::remove(temp.c_str());
      status = 1;
    }
  }
  return status;
}

#pragma once
// The command-line arguments of this process (element 0 is the program path), set once by the
// entry point before anything else runs. The program log takes its tag from them.
#include <string>
#include <vector>

namespace scrivlet {

void setArgs(std::vector<std::string> args);
const std::vector<std::string>& args();

}  // namespace scrivlet

// Entry point: the real terminal, and the words the shell passed.
#include <string>
#include <vector>

#include "platform/console.h"
#include "run/driver.h"

int main(int argc, char** argv) {
  StartTerminalConsole();
  RunGlyphtag(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
}

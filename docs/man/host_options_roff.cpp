// Writes the man pages' HOST OPTIONS section from the option table, so that the pages
// describe exactly the options that the parser takes and --help lists.
#include <iostream>

#include "platform/run/options.h"

int main() {
  std::cout << platform::HostOptionsRoff();
  return std::cout ? 0 : 1;
}

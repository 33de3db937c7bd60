#include <malloc.h>

#include <csignal>

#include "lib/app.hpp"

namespace orvane {
[[noreturn]] void main(int argc, char** argv) { app_lib::run(argc, argv); }
}  // namespace orvane

int main(int argc, char** argv) {
  // A write to a closed pipe or socket fails with an error for the writer instead of ending us.
  std::signal(SIGPIPE, SIG_IGN);
  // Few malloc arenas: the command threads each took one of their own, and a large answer's
  // blocks freed on one thread stayed in its arena, so the process held its largest answers'
  // memory long after them.
  mallopt(M_ARENA_MAX, 2);
  orvane::main(argc, argv);
}

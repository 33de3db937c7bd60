#include <csignal>

#include "lib/app.hpp"

namespace orvane {
[[noreturn]] void main(int argc, char** argv) { app_lib::run(argc, argv); }
}  // namespace orvane

int main(int argc, char** argv) {
  // A write to a closed pipe or socket fails with an error for the writer instead of ending us.
  std::signal(SIGPIPE, SIG_IGN);
  orvane::main(argc, argv);
}

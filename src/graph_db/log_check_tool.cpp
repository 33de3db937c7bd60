// orvane-graph-check <database path>: opens a workspace's graph database in a process of its own,
// replaying (and folding in) the log a killed writer left behind, and closes it. Exit code 0 when
// the database opened, 1 with the engine's message on standard error when the engine refused it,
// 64 for a wrong argument list. The application runs it before opening such a database itself, so
// that an engine crash on the file ends this program, not the application.
#include <cstdio>

#include "graph_db/log_check.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: orvane-graph-check <database path>\n");
    return 64;
  }
  return orvane::graph::log_check_main(argv[1]);
}

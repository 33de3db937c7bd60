// Replaying a killed writer's log in a child process before this process opens the database.
//
// A writer that stops inside a commit leaves the engine's log (<name>.wal) cut inside its last
// record. The engine is meant to drop such a tail, but its log reader copies past the end of a
// last page shorter than the read in progress: on some cuts it writes over its own stack and
// crashes the process instead of reporting an error. So a database with a log left behind is first
// opened by the helper program (orvane-graph-check), which replays the log, folds it into the
// database file and closes; only when that child survives does this process open the file.
//
// A child that crashes gets a second chance with the log zero-padded to a whole engine page (with
// whole pages the reader cannot run short; the zeros lie past the last commit and are dropped
// with the torn record). A second crash (or a first on a log of whole pages) restores the log's
// length, and the log (with the shadow file of a checkpoint in progress) is set aside as
// <name>.unreplayed-<secs>.wal (and .shadow) for a last child, which opens the database without
// it: as of its last checkpoint. The batch writes end with a checkpoint (frame.hpp), so that
// state holds every one of them that was acknowledged. When that child opens it, the log stays
// aside (the three newest such logs of a database are kept); when it fails too, the log goes
// back to its place and the crash is reported.
#pragma once

#include <filesystem>
#include <string>

namespace orvane::graph {

// Whether the database at `db_path` has a log that was not folded in when it was last closed
// (a clean close removes it): <name>.wal exists and is not empty.
bool has_pending_log(const std::filesystem::path& db_path);

struct LogCheck {
  enum class Outcome {
    replayed,     // the child opened the database, replayed its log and closed it
    refused,      // the child exited with an error (the engine refused the file, a lock ...)
    crashed,      // the child died of a signal, also with the log padded and without the log
    unavailable,  // the helper program could not be started
    without_log,  // the log crashed the engine also padded; the child opened the database without it
  };
  Outcome outcome = Outcome::unavailable;
  bool padded = false;  // the log was padded (not already whole pages) and, for replayed, so replayed
  std::string detail;   // the engine's message (refused), the signal (crashed and without_log: the
                        // padded log's crash), the OS error (unavailable)
  std::string set_aside;  // without_log: where the log is now (<name>.unreplayed-<secs>.wal)
};

// Runs `program` <db_path> as a child (argument list, no shell) and waits for it; on a crash pads
// the log and runs it once more, and on a second crash once more without the log, as described
// above. Blocking; safe from any thread.
LogCheck replay_log_in_child(const std::string& program, const std::filesystem::path& db_path);

// The helper program beside the running executable: <folder of /proc/self/exe>/orvane-graph-check
// (an empty text when the executable cannot be resolved).
std::string default_log_check_program();

// The helper's own work (its main): open the database as every open does, make a connection,
// run "RETURN 1", close. Returns 0, or 1 with the engine's message written to standard error.
int log_check_main(const std::string& db_path);

}  // namespace orvane::graph

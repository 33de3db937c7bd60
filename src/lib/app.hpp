#pragma once

namespace app_lib {

// Registers every feature with the desktop shell, creates the application context, builds the
// application and runs its event loop. Does not return: the process exits with the exit code of
// the exit request that ended the loop, or 101 when start-up fails.
[[noreturn]] void run(int argc, char** argv);

}  // namespace app_lib

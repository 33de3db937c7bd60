// Texts of failed system calls, as the commands report them: the system's English description of
// the error number followed by " (os error N)", whatever the process locale.
#pragma once

#include <stdexcept>
#include <string>

namespace orvane {

// "No such file or directory (os error 2)"
std::string os_error_text(int error_number);

// The error a failed system call ends a command with.
struct OsError : std::runtime_error {
  explicit OsError(int error_number) : std::runtime_error(os_error_text(error_number)), number(error_number) {}
  int number;
};

}  // namespace orvane

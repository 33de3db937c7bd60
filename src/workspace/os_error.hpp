// The workspace commands report failed system calls with the core's texts (lib/os_error.hpp).
#pragma once

#include "lib/os_error.hpp"

namespace orvane::workspace {

using orvane::os_error_text;
using orvane::OsError;

}  // namespace orvane::workspace

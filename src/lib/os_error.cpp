/*
 * Builds the text for an error number; `strerrordesc_np` gives null for an unknown one, so 9999
 * reads "Unknown error 9999 (os error 9999)".
 */
#include "lib/os_error.hpp"

#include <string.h>  // strerrordesc_np: the untranslated description

namespace orvane {

std::string os_error_text(int error_number) {
  const char* description = ::strerrordesc_np(error_number);
  std::string text = description ? description : "Unknown error " + std::to_string(error_number);
  return text + " (os error " + std::to_string(error_number) + ")";
}

}  // namespace orvane

/*
 * Gives bridge strings back to the C allocator that made them.
 */
#include <cstdlib>

#include "native_bridge.h"

extern "C" void orvane_free_cstr(char* text) { std::free(text); }

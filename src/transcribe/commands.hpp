// The transcription commands: transcribe_whisper (whisper.cpp's whisper-cli) and
// transcribe_apple (the system's speech recogniser, PocketSphinx), on the pool for blocking work.
#pragma once

#include "lib/dispatcher.hpp"

namespace orvane {

void register_transcribe_commands(Dispatcher& dispatcher);

}  // namespace orvane

/*
 * Registers two commands that turn a recording, named by "root" and "relPath", into text. Each
 * handler takes the places from the call's state by reference and returns the transcriber's string
 * as JSON; failures leave as exceptions through `run`.
 */
#include "transcribe/commands.hpp"

#include <stdexcept>

#include "transcribe/audio.hpp"
#include "transcribe/recogniser.hpp"
#include "transcribe/state.hpp"
#include "transcribe/whisper.hpp"

namespace orvane {

namespace {

using nlohmann::json;

// Runs `work`: its own failures as they stand, anything else that goes wrong in it behind `prefix`.
template <class Work>
json run(const char* prefix, Work&& work) {
  try {
    return work();
  } catch (const transcribe::Failure&) {
    // A Failure already carries the full message for the caller, so it must not reach the handler
    // below, which adds the prefix.
    throw;
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string(prefix) + e.what());
  }
}

}  // namespace

void register_transcribe_commands(Dispatcher& d) {
  d.register_command("transcribe_whisper", [](const Args& args, const CallContext& ctx) -> json {
    const auto& places = ctx.states.get<TranscribeState>().places;
    // The arguments are read inside the lambda, so a std::exception raised while reading one also
    // gets the prefix.
    return run("전사 작업 실행 실패: ", [&] {
      return transcribe::transcribe_whisper(places, args.get<std::string>("root"), args.get<std::string>("relPath"));
    });
  });
  d.register_command("transcribe_apple", [](const Args& args, const CallContext& ctx) -> json {
    const auto& places = ctx.states.get<TranscribeState>().places;
    return run("음성 인식 작업 실행 실패: ", [&] {
      return transcribe::transcribe_system(places, args.get<std::string>("root"), args.get<std::string>("relPath"),
                                           args.get<std::string>("locale"));
    });
  });
}

}  // namespace orvane

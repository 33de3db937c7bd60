// Transcription by the system's speech recogniser, PocketSphinx, in this process: the audio
// converted to 16 kHz mono samples by ffmpeg (else sox) on a pipe, decoded in chunks as it
// arrives, one utterance per speech segment, the utterances joined with a blank line. Nothing
// leaves the machine and no file is written.
//
// Only US English has a model: a locale other than en-US ("" = the system's, from LANG; the C
// locale is English), or a missing model, gives the language text. The model is the one of
// Debian's pocketsphinx-en-us, or the folder ORVANE_POCKETSPHINX_MODEL names (holding "en-us/",
// "en-us.lm.bin" and "cmudict-en-us.dict"). 120 s without new audio from the converter ends the
// run with the time-out text.
#pragma once

#include <string>

#include "transcribe/state.hpp"

namespace orvane::transcribe {

inline constexpr const char* kNoSpeech = "음성이 감지되지 않았습니다 — 녹음이 무음이거나 너무 작습니다.";
inline constexpr const char* kStalled = "음성 인식 시간 초과 (120초간 진행 없음).";
inline constexpr const char* kRecogniserFailed = "PocketSphinx 전사 실패: ";

// Whether this build has the recogniser.
bool recogniser_built();

// The locale a run uses for `locale` (its own text; "" read from LANG as "en-US", "ko-KR", …);
// whether the recogniser speaks it.
bool recogniser_speaks(const TranscribePlaces& places, const std::string& locale);

// The transcript of the audio file `rel_path` under `root`; throws Failure with the command's error.
std::string transcribe_system(const TranscribePlaces& places, const std::string& root, const std::string& rel_path,
                              const std::string& locale);

}  // namespace orvane::transcribe

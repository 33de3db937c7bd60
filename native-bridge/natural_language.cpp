/*
 * Answers each embedding request with a fresh heap copy of one constant.
 */
#include <cstring>

#include "native_bridge.h"

namespace {

constexpr char kNoEmbedding[] = "{\"language\":\"\",\"vector\":[]}";

}  // namespace

extern "C" char* orvane_nl_sentence_embedding_json(const char*) { return strdup(kNoEmbedding); }

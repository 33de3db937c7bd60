// The incremental decoding of terminal output into text chunks.
#include "terminal/utf8_chunks.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace orvane::terminal {
namespace {

using Chunks = std::vector<std::string>;

// Each read in turn through one decoder; the chunks of every read, in order.
std::vector<Chunks> decode(const std::vector<std::string>& reads) {
  Utf8Chunks decoder;
  std::vector<Chunks> out;
  for (const auto& r : reads) {
    out.emplace_back();
    decoder.feed(r, [&](std::string_view c) { out.back().emplace_back(c); });
  }
  return out;
}

TEST(Utf8Chunks, SplitCharactersWaitAndInvalidBytesStandAlone) {
  const std::string fffd = "\xEF\xBF\xBD";
  struct Case {
    std::vector<std::string> reads;
    std::vector<Chunks> chunks;
  } cases[] = {
      {{"a\xE2\x82", "\xAC" "b"}, {{"a"}, {"\xE2\x82\xAC" "b"}}},  // "€" over two reads
      {{"\xE2", "\x82", "\xAC"}, {{}, {}, {"\xE2\x82\xAC"}}},
      {{"\xF0\x9F\x98", "\x80!"}, {{}, {"\xF0\x9F\x98\x80!"}}},
      {{"ab\xFF" "cd"}, {{"ab", fffd, "cd"}}},
      {{"\xFF"}, {{fffd}}},               // not a lead byte: no waiting
      {{"x\xE2\x82" "y"}, {{"x", fffd, "y"}}},  // a cut sequence is one replacement
      {{"\xC3", "z"}, {{}, {fffd, "z"}}},
      {{"\xE0\x80"}, {{fffd, fffd}}},
      {{"plain"}, {{"plain"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(decode(c.reads), c.chunks) << c.reads[0];
}

}  // namespace
}  // namespace orvane::terminal

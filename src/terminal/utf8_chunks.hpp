// Decodes a byte stream into UTF-8 text chunks as it arrives: a character split across two reads
// is held back until it is whole, and each ill-formed sequence becomes a chunk "\uFFFD" of its
// own between the valid text around it.
#pragma once

#include <string>
#include <string_view>

#include "workspace/paths.hpp"

namespace orvane::terminal {

class Utf8Chunks {
 public:
  inline static const std::string kReplacement = "\xEF\xBF\xBD";

  // Hands each chunk of the bytes read so far to `chunk(std::string_view)`, in order; keeps an
  // incomplete tail (one to three bytes) for the next call.
  template <class OnChunk>
  void feed(std::string_view bytes, OnChunk&& chunk) {
    std::string_view text = bytes;
    if (!pending_.empty()) {
      pending_.append(bytes);
      text = pending_;
    }
    std::size_t start = 0, i = 0;
    const std::size_t n = text.size();
    std::size_t keep = n;  // where the kept tail starts; n keeps nothing
    while (true) {
      i = workspace::utf8_ascii_run_end(text, i);
      if (i >= n) break;
      long len = workspace::utf8_sequence_at(text, i);
      if (len > 0) {
        i += static_cast<std::size_t>(len);
        continue;
      }
      std::size_t bad = static_cast<std::size_t>(-len);
      auto lead = static_cast<unsigned char>(text[i]);
      if (i + bad == n && lead >= 0xC2 && lead <= 0xF4) {
        keep = i;
        break;
      }
      if (i > start) chunk(text.substr(start, i - start));
      chunk(std::string_view(kReplacement));
      i += bad;
      start = i;
    }
    if (keep > start) chunk(text.substr(start, keep - start));
    std::string tail(text.substr(keep));
    pending_ = std::move(tail);
  }

  std::size_t pending() const { return pending_.size(); }

 private:
  std::string pending_;
};

}  // namespace orvane::terminal

// Which notes may name a path: the look-up that narrows a scan of every note to the few whose
// text holds one of some names, so that link maintenance after a rename reads only those. Texts
// and names are compared folded (Unicode NFC, then lower case by the language-neutral full
// mapping, final sigma as sigma), as they stand and, where the text holds "%", once more with
// every run of percent escapes decoded (a run that is not UTF-8 stays as written): the same test
// the front end applies to a scanned text. Plain values: any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvane::workspace {

// `text` folded as above; invalid UTF-8 is folded as its replacement characters.
std::string fold_text(std::string_view text);

// `text` with each maximal run of "%XX" escapes decoded when the run's bytes are UTF-8.
std::string decode_percent_runs(std::string_view text);

class NameTest {
 public:
  // The test for `names` (folded here; an empty name matches every text).
  explicit NameTest(const std::vector<std::string>& names);

  // Whether `text` may name one of the names: true for every text with such a name in it, as
  // written, in another Unicode form or case, or percent-encoded.
  bool operator()(std::string_view text) const;

 private:
  std::vector<std::string> names_;
  bool every_ = false;
};

}  // namespace orvane::workspace

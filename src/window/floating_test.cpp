// The floating windows' rules: which window a target opens and the script it gets, the web
// windows' address checks and labels, the sticky note's sizes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "window/floating.hpp"

namespace orvane::window {
namespace {

// Runs `fn` and gives back the message of its std::invalid_argument. Any other exception type
// passes through and fails the test.
std::string refusal(auto&& fn) {
  try {
    fn();
  } catch (const std::invalid_argument& e) {
    return e.what();
  }
  // This text matches none of the expected messages, so an input that was wrongly accepted fails
  // the comparison and shows why.
  return "(no refusal)";
}

// What the page reads back: the JSON after the assignment, parsed.
nlohmann::json assigned(const std::string& script) {
  const std::string head = "window.__ORVANE_PIP__ = ";
  EXPECT_EQ(script.substr(0, head.size()), head);
  std::string rest = script.substr(head.size());
  // The sticky script ends in a semicolon of its own, so it has to come off first; otherwise the
  // step below would drop that semicolon and leave script code in the text to parse.
  if (rest.ends_with(kStickyScript)) rest.resize(rest.size() - kStickyScript.size());
  EXPECT_EQ(rest.back(), ';');
  rest.pop_back();
  return nlohmann::json::parse(rest);
}

TEST(PipTarget, StickyOrPipByRel) {
  struct Case {
    const char* target;
    bool sticky;
  } cases[] = {
      {R"({"root":"/w","rel":"sticky://x"})", true},  {R"({"root":"/w","rel":"sticky://"})", true},
      {R"({"root":"/w","rel":"sticky:/"})", false},   {R"({"root":"/w","rel":"sticky:/x"})", false},
      {R"({"root":"/w","rel":"notes/a.md"})", false}, {R"({"root":"/w","rel":"terminal://local/1"})", false},
  };
  for (const auto& c : cases) {
    const auto spec = pip_window_spec(c.target);
    EXPECT_EQ(spec.sticky, c.sticky) << c.target;
    EXPECT_EQ(spec.label, c.sticky ? "sticky-note" : "pip");
    EXPECT_EQ(spec.title, c.sticky ? "ORVANE — Sticky Note" : "ORVANE — PIP");
    EXPECT_EQ(spec.size, c.sticky ? (Size{420, 480}) : (Size{480, 360}));
    EXPECT_EQ(spec.min_size, c.sticky ? (Size{280, 240}) : (Size{260, 180}));
    // Both sides are compared as parsed values, so member order and spacing in the rewritten
    // target do not matter.
    EXPECT_EQ(assigned(spec.script), nlohmann::json::parse(c.target));
    EXPECT_EQ(spec.script.ends_with(kStickyScript), c.sticky);
  }
}

TEST(PipTarget, ScriptHoldsOnlyTheParsedObject) {
  // A rel that would end a script element or a string literal stays data, intact.
  const std::string rel = "a</script><script>alert(1)</script>\u2028\u2029.md";
  // dump() leaves "<" and the two separators unescaped by default, so the target really contains
  // the raw characters that the searches below must not find in the script.
  const auto spec = pip_window_spec(nlohmann::json{{"root", "/w"}, {"rel", rel}}.dump());
  EXPECT_EQ(spec.script.find('<'), std::string::npos);
  EXPECT_EQ(spec.script.find("\u2028"), std::string::npos);
  EXPECT_EQ(spec.script.find("\u2029"), std::string::npos);
  EXPECT_EQ(assigned(spec.script)["rel"], rel);
  // The closing brace of the object and the semicolon end the script, because this `rel` does not
  // select the sticky note and nothing is appended.
  EXPECT_EQ(spec.script.substr(spec.script.size() - 2), "};");
}

// The list covers text that does not parse, valid JSON of another type, a missing member and a
// member of the wrong type. The last three begin with a valid value and continue with more text,
// which the parser refuses because it must consume the whole input.
TEST(PipTarget, RefusesAnythingButAnObjectWithStringRootAndRel) {
  for (const char* target : {
           "",
           "not json",
           "1",
           "null",
           R"(["/w","a.md"])",
           R"({"root":"/w"})",
           R"({"rel":"a.md"})",
           R"({"root":1,"rel":"a.md"})",
           R"({"root":"/w","rel":null})",
           R"({"root":"/w","rel":"a.md"}; fetch("//evil"))",
           R"(0;fetch("//evil");0)",
           R"({"root":"/w","rel":"a.md"}//)",
       })
    EXPECT_EQ(refusal([&] { pip_window_spec(target); }), "invalid PiP target") << target;
}

TEST(WebWindow, LabelIsSipHashOfTheRawAddress) {
  // Python 3.11 (PYTHONHASHSEED=0) hashes bytes with SipHash-1-3 and keys 0:
  // format(hash(url.encode() + b"\xff") & (2**64 - 1), "x")
  EXPECT_EQ(web_window_label("https://example.com"), "web-d46509967eb63234");
  // A trailing slash or a capital letter in the host gives another label, since the address is
  // hashed without being normalised.
  EXPECT_EQ(web_window_label("https://example.com/"), "web-9cc8cc3c185320c2");
  EXPECT_EQ(web_window_label("https://EXAMPLE.com"), "web-2e0bea7022c4bab5");
  EXPECT_EQ(web_window_label(""), "web-30406ea523c53def");
  EXPECT_EQ(web_window_label("a"), "web-719b50b9a4f0e9f3");
  // With the 0xFF byte added this is nine bytes: one full eight-byte block, then a final block
  // with a single leftover byte. The shorter inputs above, "" and "a", go through the final block
  // alone.
  EXPECT_EQ(web_window_label("abcdefgh"), "web-5cd7657fa7f96c16");
}

TEST(WebWindow, OnlyHttpAndHttpsOpen) {
  EXPECT_EQ(checked_web_url("https://example.com/a?b=1#c"), "https://example.com/a?b=1#c");
  // Only the first eight characters are compared, which pins the lower-cased scheme and leaves the
  // rest of the rewritten address open.
  EXPECT_EQ(checked_web_url("HTTPS://example.com/").substr(0, 8), "https://");
  EXPECT_EQ(checked_web_url("http://127.0.0.1:8080/x"), "http://127.0.0.1:8080/x");
  EXPECT_EQ(refusal([] { checked_web_url("ftp://example.com/f"); }), "refusing to open non-http(s) scheme: ftp");
  // This address has an empty host as well, so the expected message also fixes the order of the
  // two checks.
  EXPECT_EQ(refusal([] { checked_web_url("file:///etc/passwd"); }), "refusing to open non-http(s) scheme: file");
  EXPECT_EQ(refusal([] { checked_web_url("javascript:alert(1)"); }), "refusing to open non-http(s) scheme: javascript");
  EXPECT_EQ(refusal([] { checked_web_url("JavaScript:alert(1)"); }), "refusing to open non-http(s) scheme: javascript");
  EXPECT_EQ(refusal([] { checked_web_url("https://"); }), "empty host");
  // The message here comes from GLib's parser, so the test asks only that the address is refused
  // and does not pin the wording.
  EXPECT_NE(refusal([] { checked_web_url("not a url"); }), "(no refusal)");
  EXPECT_NE(refusal([] { checked_web_url(""); }), "(no refusal)");
}

// The unfolded cases take each way through the clamp: 100 rises to the minimum, 640.4 rounds to
// 640, NaN and -1 fall back to the minimum, and 1e300 stops at 1000000. The folded case passes 900
// by 900 to show that the expanded size is then ignored.
TEST(StickyNote, FoldedAndUnfoldedSizes) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    bool collapsed;
    double w, h;
    Size min, size;
  } cases[] = {
      {true, 900, 900, {168, 44}, {168, 44}},         {false, 100, 100, {280, 240}, {280, 240}},
      {false, 500, 640.4, {280, 240}, {500, 640}},    {false, nan, nan, {280, 240}, {280, 240}},
      {false, -1, 1e300, {280, 240}, {280, 1000000}},
  };
  for (const auto& c : cases) {
    const auto s = sticky_note_sizes(c.collapsed, c.w, c.h);
    EXPECT_EQ(s.min_size, c.min) << c.w << "x" << c.h;
    EXPECT_EQ(s.size, c.size) << c.w << "x" << c.h;
  }
}

}  // namespace
}  // namespace orvane::window

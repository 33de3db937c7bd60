// The rules of the floating windows, without a display: which window a picture-in-picture target
// opens (the PiP or the sticky note) with its label, title, sizes and start-up script; the checks
// and the label of an in-app web window; the sticky note's folded and unfolded sizes. The shell's
// GTK glue (src/lib/shell/floating_windows.cpp) builds the windows from these.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orvane::window {

inline constexpr std::string_view kPipLabel = "pip";
inline constexpr std::string_view kStickyNoteLabel = "sticky-note";
inline constexpr std::string_view kInvalidPipTarget = "invalid PiP target";
inline constexpr std::string_view kStickyCloseRefused = "Sticky Note 창에서만 닫을 수 있습니다.";
inline constexpr std::string_view kStickyResizeRefused = "Sticky Note 창에서만 크기를 변경할 수 있습니다.";

// Appended to the sticky note's script: the page draws its own card on a transparent window.
inline constexpr std::string_view kStickyScript =
    "document.documentElement.classList.add('orv-sticky-note-mode');"
    "document.documentElement.style.background = 'transparent';"
    "document.addEventListener('DOMContentLoaded', () => {if (document.body) {"
    "document.body.classList.add('orv-sticky-note-mode');document.body.style.background = 'transparent';}});";

struct Size {
  int width = 0, height = 0;
  bool operator==(const Size&) const = default;
};

// A PiP or sticky-note window to build.
struct PipWindowSpec {
  bool sticky = false;
  std::string label;  // "pip" or "sticky-note"
  std::string title;
  Size size, min_size;
  // "window.__ORVANE_PIP__ = <target>;" (+ the sticky script): the target re-written as JSON
  // whose text cannot end a script or a string early ("<", U+2028, U+2029 escaped).
  std::string script;
};

// The window for a target: the JSON text of an object with string members `root` and `rel`
// (other members kept). A `rel` of at least 9 bytes beginning with "sticky://" is the sticky
// note. Throws std::invalid_argument("invalid PiP target") for any other text.
PipWindowSpec pip_window_spec(std::string_view target);

// The JSON text of a value made safe to place in a script: "<", U+2028 and U+2029 as \u escapes.
std::string script_safe_json(std::string_view json_text);

// SipHash-1-3 with both keys 0 over `bytes`.
std::uint64_t siphash13(std::string_view bytes);

// "web-" + the lower-case hexadecimal SipHash-1-3 (keys 0) of the raw address bytes and 0xFF:
// two spellings of one address are two windows.
std::string web_window_label(std::string_view url);

// The address an in-app web window loads: `url` parsed (GLib's GUri), its scheme lower-cased.
// Throws std::invalid_argument with the parser's message for an unparsable address or one
// without a host, and "refusing to open non-http(s) scheme: <scheme>" for any scheme but http(s).
std::string checked_web_url(const std::string& url);

inline constexpr Size kWebWindowSize{1200, 820};
inline constexpr Size kWebWindowMinSize{480, 360};
inline constexpr std::string_view kWebWindowTitle = "ORVANE — Web";

// The sticky note's minimum and size: 168 × 44 folded; unfolded at least 280 × 240 (a NaN
// width or height gives the floor).
struct StickySizes {
  Size min_size, size;
};
StickySizes sticky_note_sizes(bool collapsed, double expanded_width, double expanded_height);

}  // namespace orvane::window

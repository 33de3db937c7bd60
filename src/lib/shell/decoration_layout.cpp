/*
 * Turns a title-bar layout text into two ordered button lists, and a list back into text. The text
 * is cut at its first colon and each half is walked name by name. Both halves share one record of
 * the buttons already placed, so a button lands on one side only.
 */
#include "lib/shell/decoration_layout.hpp"

#include <algorithm>

namespace orvane::shell {

namespace {

std::string_view trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

const char* name_of(WindowButton b) {
  switch (b) {
    case WindowButton::close:
      return "close";
    case WindowButton::minimize:
      return "minimize";
    case WindowButton::maximize:
      return "maximize";
  }
  return "";
}

void read_side(std::string_view side, std::vector<WindowButton>& into, std::vector<WindowButton>& seen) {
  while (true) {
    const auto comma = side.find(',');
    // After the last comma `comma` is npos, and substr then takes all that is left, so the last
    // name is matched before the loop breaks.
    const std::string_view name = trim(side.substr(0, comma));
    for (WindowButton b : {WindowButton::close, WindowButton::minimize, WindowButton::maximize}) {
      if (name == name_of(b) && std::find(seen.begin(), seen.end(), b) == seen.end()) {
        into.push_back(b);
        seen.push_back(b);
      }
    }
    if (comma == std::string_view::npos) break;
    side.remove_prefix(comma + 1);
  }
}

}  // namespace

DecorationLayout parse_decoration_layout(const char* layout) {
  std::string_view text = layout && *layout ? layout : kDefaultDecorationLayout;
  DecorationLayout out;
  std::vector<WindowButton> seen;
  const auto colon = text.find(':');
  read_side(text.substr(0, colon), out.start, seen);
  // Only the first colon splits: in "close:menu:maximize" the right half is "menu:maximize", which
  // matches no button.
  if (colon != std::string_view::npos) read_side(text.substr(colon + 1), out.end, seen);
  return out;
}

std::string describe_buttons(const std::vector<WindowButton>& buttons) {
  std::string out;
  for (WindowButton b : buttons) {
    if (!out.empty()) out += ',';
    out += name_of(b);
  }
  return out;
}

}  // namespace orvane::shell

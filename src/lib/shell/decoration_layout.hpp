// The desktop's decoration layout (GtkSettings "gtk-decoration-layout"): which of the window's
// buttons go on which side of the title bar, in which order. Pure; any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvane::shell {

enum class WindowButton { close, minimize, maximize };

struct DecorationLayout {
  std::vector<WindowButton> start;  // left of the title, in order
  std::vector<WindowButton> end;    // right of the title, in order
};

// GTK's own layout when the setting is unset.
inline constexpr const char* kDefaultDecorationLayout = "menu:minimize,maximize,close";

// Reads "left:right", each a comma-separated list; text without ":" is all on the left. Names
// other than close, minimize and maximize (icon, menu, appmenu, spacer, anything unknown) are
// skipped, white space around a name is ignored and a button named twice is kept the first time.
// A null or empty text reads as `kDefaultDecorationLayout`.
DecorationLayout parse_decoration_layout(const char* layout);

// "close,minimize,maximize" for a side's buttons; "" for none.
std::string describe_buttons(const std::vector<WindowButton>& buttons);

}  // namespace orvane::shell

/*
 * Decides whether a window may run a built-in operation, and refuses unless two checks pass: the
 * label must be one of the application's own windows, and the command must be in the granted list.
 * The list is the same for all four labels, with no grants per window. It is grouped by topic and
 * not sorted, so it is searched from front to back. Its size is written out: one name too many
 * fails to compile, while one too few leaves an empty string at the end, which an empty command
 * would then match. Change the number together with the list.
 */
#include "lib/capability.hpp"

#include <algorithm>
#include <array>

namespace orvane {

namespace {

// The granted operations, 117 in all (the dialogs' open operation is granted twice in the
// configuration, which changes nothing here).
constexpr std::array<std::string_view, 117> kGranted = {
    // application (8)
    "plugin:app|version",
    "plugin:app|name",
    "plugin:app|tauri_version",
    "plugin:app|identifier",
    "plugin:app|bundle_type",
    "plugin:app|register_listener",
    "plugin:app|remove_listener",
    "plugin:app|supports_multiple_windows",
    // events (4)
    "plugin:event|emit",
    "plugin:event|emit_to",
    "plugin:event|listen",
    "plugin:event|unlisten",
    // images (5)
    "plugin:image|new",
    "plugin:image|from_bytes",
    "plugin:image|from_path",
    "plugin:image|rgba",
    "plugin:image|size",
    // menus (22)
    "plugin:menu|new",
    "plugin:menu|append",
    "plugin:menu|prepend",
    "plugin:menu|insert",
    "plugin:menu|remove",
    "plugin:menu|remove_at",
    "plugin:menu|items",
    "plugin:menu|get",
    "plugin:menu|popup",
    "plugin:menu|create_default",
    "plugin:menu|text",
    "plugin:menu|set_text",
    "plugin:menu|is_enabled",
    "plugin:menu|set_enabled",
    "plugin:menu|set_accelerator",
    "plugin:menu|is_checked",
    "plugin:menu|set_checked",
    "plugin:menu|set_icon",
    "plugin:menu|set_as_app_menu",
    "plugin:menu|set_as_window_menu",
    "plugin:menu|set_as_windows_menu_for_nsapp",
    "plugin:menu|set_as_help_menu_for_nsapp",
    // paths (8)
    "plugin:path|resolve_directory",
    "plugin:path|resolve",
    "plugin:path|normalize",
    "plugin:path|join",
    "plugin:path|dirname",
    "plugin:path|extname",
    "plugin:path|basename",
    "plugin:path|is_absolute",
    // resources (1)
    "plugin:resources|close",
    // status-bar items (12)
    "plugin:tray|new",
    "plugin:tray|get_by_id",
    "plugin:tray|remove_by_id",
    "plugin:tray|set_icon",
    "plugin:tray|set_icon_as_template",
    "plugin:tray|set_icon_with_as_template",
    "plugin:tray|set_menu",
    "plugin:tray|set_show_menu_on_left_click",
    "plugin:tray|set_temp_dir_path",
    "plugin:tray|set_title",
    "plugin:tray|set_tooltip",
    "plugin:tray|set_visible",
    // web views (5)
    "plugin:webview|create_webview_window",
    "plugin:webview|get_all_webviews",
    "plugin:webview|webview_position",
    "plugin:webview|webview_size",
    "plugin:webview|internal_toggle_devtools",
    // windows (30)
    "plugin:window|get_all_windows",
    "plugin:window|scale_factor",
    "plugin:window|inner_position",
    "plugin:window|outer_position",
    "plugin:window|inner_size",
    "plugin:window|outer_size",
    "plugin:window|is_fullscreen",
    "plugin:window|is_minimized",
    "plugin:window|is_maximized",
    "plugin:window|is_focused",
    "plugin:window|is_decorated",
    "plugin:window|is_resizable",
    "plugin:window|is_maximizable",
    "plugin:window|is_minimizable",
    "plugin:window|is_closable",
    "plugin:window|is_visible",
    "plugin:window|is_enabled",
    "plugin:window|is_always_on_top",
    "plugin:window|title",
    "plugin:window|theme",
    "plugin:window|current_monitor",
    "plugin:window|primary_monitor",
    "plugin:window|monitor_from_point",
    "plugin:window|available_monitors",
    "plugin:window|cursor_position",
    "plugin:window|activity_name",
    "plugin:window|scene_identifier",
    "plugin:window|internal_toggle_maximize",
    "plugin:window|set_always_on_top",
    "plugin:window|start_dragging",
    // dialogs (3)
    "plugin:dialog|message",
    "plugin:dialog|open",
    "plugin:dialog|save",
    // notifications (16)
    "plugin:notification|notify",
    "plugin:notification|show",
    "plugin:notification|is_permission_granted",
    "plugin:notification|request_permission",
    "plugin:notification|check_permissions",
    "plugin:notification|permission_state",
    "plugin:notification|register_action_types",
    "plugin:notification|register_listener",
    "plugin:notification|batch",
    "plugin:notification|cancel",
    "plugin:notification|get_pending",
    "plugin:notification|get_active",
    "plugin:notification|remove_active",
    "plugin:notification|create_channel",
    "plugin:notification|delete_channel",
    "plugin:notification|list_channels",
    // login item (3)
    "plugin:autostart|enable",
    "plugin:autostart|disable",
    "plugin:autostart|is_enabled",
};

}  // namespace

// The comparison is exact and case-sensitive, so "Main" or a label with a suffix such as "pip-2"
// is refused. A new kind of application window needs its label added here, or capability_allows
// turns down everything it asks for, whatever the granted list says.
bool is_app_window(std::string_view label) {
  return label == "main" || label == "island" || label == "pip" || label == "sticky-note";
}

// The label is tested first, so an unknown window is refused without a search of the list. The
// command must equal a whole entry, prefix included; there are no wildcards. For "main",
// "plugin:window|title" is allowed, but "plugin:window|set_title" is not, since only the former is
// listed. Feature commands such as "island_show" have no entry either, so the answer for them is
// false from any window.
bool capability_allows(std::string_view label, std::string_view command) {
  if (!is_app_window(label)) return false;
  return std::find(kGranted.begin(), kGranted.end(), command) != kGranted.end();
}

}  // namespace orvane

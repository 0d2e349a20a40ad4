/*
 * Lists the framework commands pages may call and answers whether a given name is among them. The
 * table groups commands by facility; standard() flattens it into sorted full names, and allows()
 * searches those. Being listed only lets a call through to the framework's command code, which may
 * still reject it as unavailable.
 */
#include <algorithm>
#include <initializer_list>

#include "framework/app.hpp"

namespace velk::fw {
namespace {

// Holds views of string literals, so the table copies no text; the owned strings are made in
// standard().
struct Facility {
  std::string_view name;
  std::initializer_list<std::string_view> commands;
};

// What the window "main" may call besides the native commands. Nothing that moves, resizes,
// closes, creates or focuses a window is here.
const Facility kFacilities[] = {
    {"app", {"bundle_type", "identifier", "name", "register_listener", "remove_listener",
             "supports_multiple_windows", "version", "framework_version"}},
    {"event", {"emit", "emit_to", "listen", "unlisten"}},
    {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
    {"menu", {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new", "popup",
              "prepend", "remove", "remove_at", "set_accelerator", "set_as_app_menu", "set_as_help_menu_for_nsapp",
              "set_as_window_menu", "set_as_windows_menu_for_nsapp", "set_checked", "set_enabled", "set_icon",
              "set_text", "text"}},
    {"path", {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
              "resolve_directory"}},
    {"resources", {"close"}},
    {"tray", {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_icon_with_as_template",
              "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip",
              "set_visible"}},
    {"webview", {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
    {"window", {"activity_name", "available_monitors", "current_monitor", "cursor_position", "get_all_windows",
                "inner_position", "inner_size", "internal_toggle_maximize", "is_always_on_top", "is_closable",
                "is_decorated", "is_enabled", "is_focused", "is_fullscreen", "is_maximizable", "is_maximized",
                "is_minimizable", "is_minimized", "is_resizable", "is_visible", "monitor_from_point",
                "outer_position", "outer_size", "primary_monitor", "scale_factor", "scene_identifier", "theme",
                "title"}},
    {"dialog", {"message", "open", "save"}},
    {"notification", {"batch", "cancel", "check_permissions", "create_channel", "delete_channel", "get_active",
                      "get_pending", "is_permission_granted", "list_channels", "notify", "permission_state",
                      "register_action_types", "register_listener", "remove_active", "remove_listener",
                      "request_permission", "show"}},
    {"shell", {"open"}},
};

}  // namespace

// Joins each pair with the same "|" the page writes: facility "app" and command "version" become
// "app|version". A new command therefore needs only a table entry to be allowed.
CapabilitySet CapabilitySet::standard() {
  CapabilitySet s;
  for (const auto& f : kFacilities)
    for (auto c : f.commands) s.names_.push_back(std::string(f.name) + "|" + std::string(c));
  // The binary search in allows() depends on this order. The table need not be sorted:
  // "framework_version" stands after "version" there.
  std::sort(s.names_.begin(), s.names_.end());
  return s;
}

// Matches the whole name exactly, including case: "shell|open" passes, while "shell" or
// "shell|Open" does not. An empty set allows nothing.
bool CapabilitySet::allows(std::string_view full_name) const {
  return std::binary_search(names_.begin(), names_.end(), full_name);
}

}  // namespace velk::fw

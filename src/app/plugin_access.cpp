/*
 * Expands a list of operation names, written by group, into a map from full name to grants, and
 * checks calls against such a map. The built-in map is made on first use and not changed
 * afterwards. A check succeeds at the first grant that fits the caller; an unknown operation and a
 * caller that fits no grant get the same refusal. The table is a parameter of the check, so it
 * also works with one other than the built-in.
 */
#include "app/plugin_access.hpp"

#include <fnmatch.h>

#include <initializer_list>
#include <utility>

namespace ostrel {

namespace {

// The initializer_list does not own its elements. The arrays behind it last here because they
// initialise a namespace-scope constant; a Group built locally and returned would refer to arrays
// that are gone.
struct Group {
    const char* name;
    std::initializer_list<const char*> operations;
};

// The operations granted to the main window, by group.
const Group kGrantedGroups[] = {
    {"plugin:app",
     {"bundle_type", "identifier", "name", "register_listener", "remove_listener", "shell_version",
      "supports_multiple_windows", "version"}},
    {"plugin:clipboard-manager", {"read_text"}},
    {"plugin:event", {"emit", "emit_to", "listen", "unlisten"}},
    {"plugin:image", {"from_bytes", "from_path", "new", "rgba", "size"}},
    {"plugin:menu",
     {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new", "popup", "prepend",
      "remove", "remove_at", "set_accelerator", "set_as_app_menu", "set_as_help_menu_for_nsapp", "set_as_window_menu",
      "set_as_windows_menu_for_nsapp", "set_checked", "set_enabled", "set_icon", "set_text", "text"}},
    {"plugin:path", {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve", "resolve_directory"}},
    {"plugin:process", {"exit", "restart"}},
    {"plugin:resources", {"close"}},
    {"plugin:shell", {"open"}},
    {"plugin:tray",
     {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_icon_with_as_template", "set_menu",
      "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"}},
    {"plugin:updater", {"can_update", "check", "download", "download_and_install", "install"}},
    {"plugin:webview", {"get_all_webviews", "internal_toggle_devtools", "print", "webview_position", "webview_size"}},
    {"plugin:window",
     {"activity_name", "available_monitors", "close", "current_monitor", "cursor_position", "destroy",
      "get_all_windows", "inner_position", "inner_size", "internal_toggle_maximize", "is_always_on_top",
      "is_closable", "is_decorated", "is_enabled", "is_focused", "is_fullscreen", "is_maximizable", "is_maximized",
      "is_minimizable", "is_minimized", "is_resizable", "is_visible", "monitor_from_point", "outer_position",
      "outer_size", "primary_monitor", "scale_factor", "scene_identifier", "theme", "title"}},
};

PluginAccessTable build_table()
{
    PluginAccessTable table;
    // The pattern has no wildcard, so it matches the label "main" and no other.
    const PluginGrant main_window{true, {"main"}};
    // Group "plugin:shell" with "open" gives the key "plugin:shell|open". The index operator
    // creates an empty grant list at first mention, so a repeated name gains another grant instead
    // of replacing the earlier one.
    for (const auto& group : kGrantedGroups)
        for (const char* operation : group.operations)
            table[str_cat(group.name, "|", operation)].push_back(main_window);
    // Restart is granted twice: by the process plug-in's default set and once more by name.
    table["plugin:process|restart"].push_back(main_window);
    return table;
}

bool label_matches(const std::vector<std::string>& patterns, const std::string& label)
{
    // One matching pattern is enough, and an empty list matches nothing. fnmatch returns 0 for a
    // match; without flags, "*" also covers "/" and a leading dot.
    for (const auto& pattern : patterns)
        if (fnmatch(pattern.c_str(), label.c_str(), 0) == 0)
            return true;
    return false;
}

} // namespace

const PluginAccessTable& plugin_access_table()
{
    // Initialised once, even when several threads make the first call together; the returned
    // reference stays valid until the process exits.
    static const PluginAccessTable table = build_table();
    return table;
}

std::string plugin_access_refusal(const std::string& operation)
{
    return str_cat("The operation ", operation, " is not allowed by the access lists of this window.");
}

Result<void> check_plugin_access(const PluginAccessTable& table, const std::string& operation, const InvocationCaller& caller)
{
    auto found = table.find(operation);
    // Origin and label must both fit the same grant; they are not combined across grants. A
    // doubled grant, as for restart, changes nothing in the result.
    if (found != table.end())
        for (const auto& grant : found->second)
            if (grant.local_origin == caller.local_origin && label_matches(grant.window_patterns, caller.window_label))
                return ok();
    // Reached whenever no grant fitted, so refusal is the default and an operation has to be
    // listed to run.
    return fail(plugin_access_refusal(operation));
}

} // namespace ostrel

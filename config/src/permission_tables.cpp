/*
 * Builds the tables that decide which plugin commands a window may call, and answers lookups
 * against them. The build joins the permission catalogues, the grants for the window "main" and
 * the scopes of the plugins fs and opener. A call goes through check, which forms the same key the
 * grants were stored under, tries the denials, then the grants, and returns the plugin's scope
 * along with its consent. The catalogues take no part in that decision; they are read through
 * find_permission and find_set by qualified name.
 */
#include "tavrin/config/permission_tables.hpp"

namespace tavrin::config {

// The grant builder and check both go through here, so a change of format reaches stored and
// looked-up keys together. Plugin fs with command open gives "plugin:fs|open", which is also the
// text a refusal shows.
std::string command_key(std::string_view plugin, std::string_view command) {
    std::string key = "plugin:";
    key.append(plugin).append("|").append(command);
    return key;
}

std::map<std::string, std::vector<CommandGrant>> build_main_window_grants() {
    // The shell core's default set, the default sets of autostart, deep-link, opener, process and
    // updater, the dialog's save alone, and of the file plugin open and the write family.
    // Long command lists stay packed, as clang-format would set them one name a line.
    // clang-format off
    static const std::vector<std::pair<std::string_view, std::vector<std::string_view>>> kGranted{
        {"app", {"bundle_type", "identifier", "name", "register_listener", "remove_listener", "shell_version", "version"}},
        {"autostart", {"disable", "enable", "is_enabled"}},
        {"deep-link", {"get_current"}},
        {"dialog", {"save"}},
        {"event", {"emit", "emit_to", "listen", "unlisten"}},
        {"fs", {"copy_file", "create", "ftruncate", "mkdir", "open", "remove", "rename", "truncate", "write",
                "write_file", "write_text_file"}},
        {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
        {"menu", {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new", "popup",
                  "prepend", "remove", "remove_at", "set_accelerator", "set_as_app_menu", "set_as_help_menu_for_nsapp",
                  "set_as_window_menu", "set_as_windows_menu_for_nsapp", "set_checked", "set_enabled", "set_icon",
                  "set_text", "text"}},
        {"opener", {"open_url", "reveal_item_in_dir"}},
        {"path", {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve", "resolve_directory"}},
        {"process", {"exit", "restart"}},
        {"resources", {"close"}},
        {"tray", {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_menu",
                  "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"}},
        {"updater", {"check", "download", "download_and_install", "install"}},
        {"webview", {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
        {"window", {"available_monitors", "current_monitor", "cursor_position", "get_all_windows", "inner_position",
                    "inner_size", "internal_toggle_maximize", "is_always_on_top", "is_closable", "is_decorated",
                    "is_enabled", "is_focused", "is_fullscreen", "is_maximizable", "is_maximized", "is_minimizable",
                    "is_minimized", "is_resizable", "is_visible", "monitor_from_point", "outer_position",
                    "outer_size", "primary_monitor", "scale_factor", "theme", "title"}},
    };
    // clang-format on
    std::map<std::string, std::vector<CommandGrant>> grants;
    // Each command gets a grant of its own under its own key. A command listed twice would simply
    // hold two equal grants, because push_back adds to whatever the key already has.
    for (const auto& [plugin, commands] : kGranted) {
        for (auto command : commands) {
            CommandGrant grant;
            // Just the window pattern is set. The context keeps the value a new CommandGrant
            // starts with, and check compares that with the caller's context.
            grant.windows.emplace_back("main");
            grants[command_key(plugin, command)].push_back(std::move(grant));
        }
    }
    return grants;
}

std::map<std::string, GlobalScope> build_global_scopes() {
    std::map<std::string, GlobalScope> scopes;
    // The key has to equal the plugin name given to check, or the grant would come back with a
    // null scope. The first entry covers the folder itself, the second what lies below it; the
    // variable stays plain text until a FileScope is built.
    scopes["fs"].allow = {{"path", "$DOWNLOAD"}, {"path", "$DOWNLOAD/*"}};
    scopes["opener"].allow = {{"url", "mailto:*"}, {"url", "tel:*"}, {"url", "http://*"}, {"url", "https://*"}};
    return scopes;
}

PermissionTables build_permission_tables() {
    PermissionTables tables;
    tables.catalogues = build_permission_catalogues();
    tables.allowed_commands = build_main_window_grants();
    tables.global_scopes = build_global_scopes();
    return tables;
}

// Refuses unless one grant fits the call in both context and place. A command without an entry is
// refused with the same message as one granted to another window.
AccessDecision PermissionTables::check(std::string_view plugin, std::string_view command,
                                       const CallOrigin& origin) const {
    const std::string key = command_key(plugin, command);
    const auto refused = [&] { return AccessRefused{"Command " + key + " not allowed by ACL"}; };
    // Denials come before grants, so a denied key is refused whatever window or context the call
    // comes from.
    if (denied_commands.contains(key)) return refused();
    const auto found = allowed_commands.find(key);
    if (found == allowed_commands.end()) return refused();
    for (const CommandGrant& grant : found->second) {
        if (grant.context != origin.context) continue;
        bool window_matches = false;
        // A grant fits when either a window pattern or a webview pattern matches. With both lists
        // empty nothing matches, so such a grant admits no one.
        for (const auto& pattern : grant.windows) window_matches = window_matches || pattern.matches(origin.window);
        for (const auto& pattern : grant.webviews) window_matches = window_matches || pattern.matches(origin.webview);
        if (!window_matches) continue;
        const auto scope = global_scopes.find(std::string(plugin));
        // Null means the plugin has no global scope. Otherwise the pointer leads into
        // global_scopes, so it must not outlive these tables or the removal of that entry.
        return AccessGranted{scope == global_scopes.end() ? nullptr : &scope->second};
    }
    return refused();
}

namespace {

// Splits at the last colon, so a catalogue name may hold colons itself: "a:b:c" gives "a:b" and
// "c". Without a colon the catalogue is empty and the whole text is the id.
std::pair<std::string_view, std::string_view> split_qualified(std::string_view qualified) {
    const auto colon = qualified.rfind(':');
    if (colon == std::string_view::npos) return {{}, qualified};
    return {qualified.substr(0, colon), qualified.substr(colon + 1)};
}

}  // namespace

// The result points into the catalogues and lives no longer than they do; null means that the
// catalogue or the id is unknown.
const CataloguePermission* PermissionTables::find_permission(std::string_view qualified) const {
    const auto [catalogue, id] = split_qualified(qualified);
    const auto c = catalogues.find(std::string(catalogue));
    if (c == catalogues.end()) return nullptr;
    const auto p = c->second.permissions.find(std::string(id));
    return p == c->second.permissions.end() ? nullptr : &p->second;
}

const PermissionSet* PermissionTables::find_set(std::string_view qualified) const {
    const auto [catalogue, id] = split_qualified(qualified);
    const auto c = catalogues.find(std::string(catalogue));
    if (c == catalogues.end()) return nullptr;
    // The default set is kept apart from the named ones and is tried first. If a catalogue has
    // none, "default" is looked up like any other name.
    if (id == "default" && c->second.default_set) return &*c->second.default_set;
    const auto s = c->second.sets.find(std::string(id));
    return s == c->second.sets.end() ? nullptr : &s->second;
}

}  // namespace tavrin::config

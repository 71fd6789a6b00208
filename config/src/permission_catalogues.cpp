/*
 * Builds the catalogue of permissions that each plugin and core group offers, keyed by names such
 * as "core:app". A table of command names is expanded into an allow- and a deny- permission per
 * command, and the default commands also form the default set. The file and opener plugins then
 * get further permissions and a default set of their own, which needs the expanded commands to be
 * there already. A last catalogue, "core", only refers to the default sets of the core groups.
 */
#include <array>
#include <string_view>

#include "tavrin/config/permission_tables.hpp"

namespace tavrin::config {
namespace {

using Names = std::vector<std::string_view>;

// One row of the source table. The views point at string literals, which live as long as the
// program.
struct CatalogueSource {
    // Becomes the key of the finished catalogue; "fs" and "opener" are also compared by name to
    // add their extras.
    std::string_view key;
    Names default_commands;  // their allow- permissions form the default set, in this order
    Names other_commands;    // commands outside the default set
};

// The published command lists of the shell core groups and plugins; the default set of each
// names the allow- permission of its default commands.
const std::vector<CatalogueSource>& catalogue_sources() {
    // Long command lists stay packed, as clang-format would set them one name a line.
    // clang-format off
    static const std::vector<CatalogueSource> sources{
        {"autostart", {"enable", "disable", "is_enabled"}, {}},
        {"core:app",
         {"version", "name", "shell_version", "identifier", "bundle_type", "register_listener", "remove_listener"},
         {"app_hide", "app_show", "default_window_icon", "fetch_data_store_identifiers", "remove_data_store",
          "set_app_theme", "set_dock_visibility"}},
        {"core:event", {"listen", "unlisten", "emit", "emit_to"}, {}},
        {"core:image", {"new", "from_bytes", "from_path", "rgba", "size"}, {}},
        {"core:menu",
         {"new", "append", "prepend", "insert", "remove", "remove_at", "items", "get", "popup", "create_default",
          "set_as_app_menu", "set_as_window_menu", "text", "set_text", "is_enabled", "set_enabled",
          "set_accelerator", "set_as_windows_menu_for_nsapp", "set_as_help_menu_for_nsapp", "is_checked",
          "set_checked", "set_icon"},
         {}},
        {"core:path",
         {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename", "is_absolute"},
         {}},
        {"core:resources", {"close"}, {}},
        {"core:tray",
         {"new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip", "set_title", "set_visible",
          "set_temp_dir_path", "set_icon_as_template", "set_show_menu_on_left_click"},
         {}},
        {"core:webview",
         {"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools"},
         {"clear_all_browsing_data", "create_webview", "create_webview_window", "print", "reparent",
          "set_webview_auto_resize", "set_webview_background_color", "set_webview_focus", "set_webview_position",
          "set_webview_size", "set_webview_zoom", "webview_close", "webview_hide", "webview_show"}},
        {"core:window",
         {"get_all_windows", "scale_factor", "inner_position", "outer_position", "inner_size", "outer_size",
          "is_fullscreen", "is_minimized", "is_maximized", "is_focused", "is_decorated", "is_resizable",
          "is_maximizable", "is_minimizable", "is_closable", "is_visible", "is_enabled", "title",
          "current_monitor", "primary_monitor", "monitor_from_point", "available_monitors", "cursor_position",
          "theme", "is_always_on_top", "internal_toggle_maximize"},
         {"center", "close", "create", "destroy", "hide", "maximize", "minimize", "request_user_attention",
          "set_always_on_bottom", "set_always_on_top", "set_background_color", "set_badge_count",
          "set_badge_label", "set_closable", "set_content_protected", "set_cursor_grab", "set_cursor_icon",
          "set_cursor_position", "set_cursor_visible", "set_decorations", "set_effects", "set_enabled",
          "set_focus", "set_focusable", "set_fullscreen", "set_icon", "set_ignore_cursor_events", "set_max_size",
          "set_maximizable", "set_min_size", "set_minimizable", "set_overlay_icon", "set_position",
          "set_progress_bar", "set_resizable", "set_shadow", "set_simple_fullscreen", "set_size",
          "set_size_constraints", "set_skip_taskbar", "set_theme", "set_title", "set_title_bar_style",
          "set_visible_on_all_workspaces", "show", "start_dragging", "start_resize_dragging", "toggle_maximize",
          "unmaximize", "unminimize"}},
        {"deep-link", {"get_current"}, {"is_registered", "register", "unregister"}},
        {"dialog", {"ask", "confirm", "message", "save", "open"}, {}},
        {"fs", {},
         {"copy_file", "create", "exists", "fstat", "ftruncate", "lstat", "mkdir", "open", "read", "read_dir",
          "read_file", "read_text_file", "read_text_file_lines", "read_text_file_lines_next", "remove", "rename",
          "seek", "size", "stat", "truncate", "unwatch", "watch", "write", "write_file", "write_text_file"}},
        {"log", {"log"}, {}},
        {"opener", {}, {"open_url", "reveal_item_in_dir", "open_path"}},
        {"process", {"exit", "restart"}, {}},
        {"updater", {"check", "download", "install", "download_and_install"}, {}},
    };
    // clang-format on
    return sources;
}

// Turns a command name into the form used in permission identifiers: "is_enabled" becomes
// "is-enabled". The command lists themselves keep the underscores.
std::string dashed(std::string_view command) {
    std::string out(command);
    for (char& c : out)
        if (c == '_') c = '-';
    return out;
}

std::vector<std::string> strings(const Names& names) { return {names.begin(), names.end()}; }

void add_permission(PermissionCatalogue& catalogue, CataloguePermission permission) {
    // Copied first, so that the map key does not depend on an object that is being moved from. If
    // the identifier is already present, emplace keeps the earlier entry and drops the new one.
    const std::string id = permission.identifier;
    catalogue.permissions.emplace(id, std::move(permission));
}

void add_command_pairs(PermissionCatalogue& catalogue, const CatalogueSource& source) {
    // "open_url" yields "allow-open-url", which allows the command, and "deny-open-url", which
    // denies it. The identifier is dashed, but the command inside is stored as written in the
    // table.
    const auto add_pair = [&](std::string_view command) {
        CataloguePermission allow{"allow-" + dashed(command)};
        allow.allowed_commands = {std::string(command)};
        CataloguePermission deny{"deny-" + dashed(command)};
        deny.denied_commands = {std::string(command)};
        add_permission(catalogue, std::move(allow));
        add_permission(catalogue, std::move(deny));
    };
    for (auto c : source.default_commands) add_pair(c);
    // Commands outside the default set get the same pair of permissions; they differ only in that
    // the default set does not name them.
    for (auto c : source.other_commands) add_pair(c);
}

PermissionSet default_set(std::vector<std::string> members) { return {"default", "", std::move(members)}; }

// A named location for file scopes. The id goes into identifiers such as "scope-download", and the
// directories are the variables that the scope's path entries start with.
struct Place {
    std::string_view id;
    std::vector<std::string_view> directories;
};

// Gives 25 places: "app", which joins five application folders, and one for each of the 24
// variables. The application folders thus appear twice, together under "app" and singly, as
// "appdata" for example.
std::vector<Place> fs_places() {
    static constexpr std::array<std::string_view, 24> kVariables{
        "$APPCACHE", "$APPCONFIG", "$APPDATA",  "$APPLOCALDATA", "$APPLOG",  "$AUDIO", "$CACHE",    "$CONFIG",
        "$DATA",     "$DESKTOP",   "$DOCUMENT", "$DOWNLOAD",     "$EXE",     "$FONT",  "$HOME",     "$LOCALDATA",
        "$LOG",      "$PICTURE",   "$PUBLIC",   "$RESOURCE",     "$RUNTIME", "$TEMP",  "$TEMPLATE", "$VIDEO"};
    // Place holds only views, so the lower-cased ids must outlive this call. Being static, they
    // are built once, on the first call, and stay valid afterwards.
    static const std::vector<std::string> kIds = [] {
        std::vector<std::string> ids;
        for (auto v : kVariables) {
            std::string id(v.substr(1));
            // This shift is right for capital letters alone, so a variable with a digit or
            // underscore would give a wrong id. After the "$" is dropped, "DOWNLOAD" becomes
            // "download".
            for (char& c : id) c = static_cast<char>(c - 'A' + 'a');
            ids.push_back(id);
        }
        return ids;
    }();
    std::vector<Place> places{{"app", {"$APPCONFIG", "$APPDATA", "$APPLOCALDATA", "$APPCACHE", "$APPLOG"}}};
    for (std::size_t i = 0; i < kVariables.size(); ++i) places.push_back({kIds[i], {kVariables[i]}});
    return places;
}

// Must run after add_command_pairs: the at() calls below edit permissions made there and throw
// std::out_of_range when they are missing.
void add_fs_extras(PermissionCatalogue& fs) {
    // Two allow- permissions of the file plugin cover companion commands.
    fs.permissions.at("allow-read-text-file-lines").allowed_commands = {"read_text_file_lines",
                                                                        "read_text_file_lines_next"};
    // Replaces the single-command list, so the command's own name has to be repeated here.
    fs.permissions.at("allow-write-file").allowed_commands = {"write_file", "open", "write"};

    const std::vector<std::pair<std::string_view, Names>> groups{
        {"read-all",
         {"read_dir", "read_file", "read", "open", "read_text_file", "read_text_file_lines",
          "read_text_file_lines_next", "seek", "stat", "lstat", "fstat", "exists", "watch", "unwatch"}},
        {"read-dirs", {"read_dir", "stat", "lstat", "fstat", "exists"}},
        {"read-files",
         {"read_file", "read", "open", "read_text_file", "read_text_file_lines", "read_text_file_lines_next", "seek",
          "stat", "lstat", "fstat", "exists"}},
        {"read-meta", {"read_dir", "stat", "lstat", "fstat", "exists", "size"}},
        {"write-all",
         {"mkdir", "create", "copy_file", "remove", "rename", "truncate", "ftruncate", "write", "write_file",
          "write_text_file"}},
        {"write-files",
         {"create", "copy_file", "remove", "rename", "truncate", "ftruncate", "write", "write_file",
          "write_text_file"}},
        {"create-app-specific-dirs", {"mkdir", "scope-app-index"}},
        {"read-app-specific-dirs-recursive",
         {"read_dir", "read_file", "read_text_file", "read_text_file_lines", "read_text_file_lines_next", "exists",
          "scope-app-recursive"}},
    };
    // These groups carry commands but no allowed_scope; the sets built further down join some of
    // them with a scope of paths.
    for (const auto& [id, commands] : groups) {
        CataloguePermission group{std::string(id)};
        group.allowed_commands = strings(commands);
        add_permission(fs, std::move(group));
    }

    // Each place adds three scope permissions and six sets, so a new entry in fs_places brings
    // nine identifiers with it.
    for (const Place& place : fs_places()) {
        const std::string p(place.id);
        std::vector<ScopeValue> flat, index, recursive;
        for (auto dir : place.directories) {
            const std::string d(dir);
            flat.push_back({"path", d});
            flat.push_back({"path", d + "/*"});
            index.push_back({"path", d});
            recursive.push_back({"path", d});
            recursive.push_back({"path", d + "/**"});
        }
        const auto scoped = [&](std::string id, std::vector<ScopeValue> entries) {
            CataloguePermission permission{std::move(id)};
            permission.allowed_scope = std::move(entries);
            add_permission(fs, std::move(permission));
        };
        // The lists are created anew for each place, so moving them out here leaves nothing behind
        // for the next one.
        scoped("scope-" + p, std::move(flat));
        scoped("scope-" + p + "-index", std::move(index));
        scoped("scope-" + p + "-recursive", std::move(recursive));

        // Each set joins a command group with a scope: "allow-download-read" is "read-all" plus
        // "scope-download". The plain -meta set takes the narrower index scope, while plain read
        // and write take the flat one.
        const std::vector<std::pair<std::string, std::vector<std::string>>> sets{
            {"allow-" + p + "-meta", {"read-meta", "scope-" + p + "-index"}},
            {"allow-" + p + "-meta-recursive", {"read-meta", "scope-" + p + "-recursive"}},
            {"allow-" + p + "-read", {"read-all", "scope-" + p}},
            {"allow-" + p + "-read-recursive", {"read-all", "scope-" + p + "-recursive"}},
            {"allow-" + p + "-write", {"write-all", "scope-" + p}},
            {"allow-" + p + "-write-recursive", {"write-all", "scope-" + p + "-recursive"}},
        };
        for (const auto& [id, members] : sets) fs.sets.emplace(id, PermissionSet{id, "", members});
    }
    for (const char* id : {"scope", "deny-webview-data-linux", "deny-webview-data-windows"}) {
        add_permission(fs, CataloguePermission{id});
    }
    fs.sets.emplace("deny-default",
                    PermissionSet{"deny-default", "", {"deny-webview-data-linux", "deny-webview-data-windows"}});
    // Overwrites the empty default set that the caller made, as "fs" lists no default commands in
    // the table.
    fs.default_set = default_set({"create-app-specific-dirs", "read-app-specific-dirs-recursive", "deny-default"});
}

void add_opener_extras(PermissionCatalogue& opener) {
    CataloguePermission urls{"allow-default-urls"};
    // Only the four kinds of address listed here are covered; a "file:" URL, for example, matches
    // none of these patterns.
    urls.allowed_scope =
        std::vector<ScopeValue>{{"url", "mailto:*"}, {"url", "tel:*"}, {"url", "http://*"}, {"url", "https://*"}};
    add_permission(opener, std::move(urls));
    // The first two members come from add_command_pairs, the third from just above.
    // "allow-open-path" exists as well but stays out of the default set.
    opener.default_set = default_set({"allow-open-url", "allow-reveal-item-in-dir", "allow-default-urls"});
}

}  // namespace

std::map<std::string, PermissionCatalogue> build_permission_catalogues() {
    std::map<std::string, PermissionCatalogue> catalogues;
    for (const CatalogueSource& source : catalogue_sources()) {
        PermissionCatalogue catalogue;
        add_command_pairs(catalogue, source);
        std::vector<std::string> members;
        // Uses the same dashed form as add_command_pairs, since members refer to permissions by
        // identifier and a different spelling would find nothing.
        for (auto c : source.default_commands) members.push_back("allow-" + dashed(c));
        catalogue.default_set = default_set(std::move(members));
        // The extras come after the command pairs and the general default set, because they edit
        // the former and replace the latter. Run earlier, their default set would be overwritten.
        if (source.key == "fs") add_fs_extras(catalogue);
        if (source.key == "opener") add_opener_extras(catalogue);
        catalogues.emplace(std::string(source.key), std::move(catalogue));
    }
    // Has no permissions of its own. Each member names another catalogue and its default set, so
    // "core:path:default" means the default set of "core:path". A new core group in the table
    // joins this set only when it is added here too.
    PermissionCatalogue core;
    core.default_set = default_set({"core:path:default", "core:event:default", "core:window:default",
                                    "core:webview:default", "core:app:default", "core:image:default",
                                    "core:resources:default", "core:menu:default", "core:tray:default"});
    catalogues.emplace("core", std::move(core));
    return catalogues;
}

}  // namespace tavrin::config

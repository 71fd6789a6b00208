/*
 * Groups the application's fixed settings into plain value types without behaviour of their own.
 * AppConfig is the root and holds the windows, security, build, bundle and plugin settings by
 * value, so copying it copies the whole tree. PackageDescriptor stands apart from it, and
 * AppContext later carries the two side by side. The build functions return fresh objects, so a
 * caller that changes its copy does not affect another's.
 */
#pragma once
// The build-time application record: identity, the one window, build, bundle, security and
// plugin settings. Every value is a literal of the program; nothing is read at run time.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "tavrin/config/semver.hpp"
#include "tavrin/config/url.hpp"

namespace tavrin::config {

// The initialisers are the defaults, so code that fills in a window needs to set only what
// differs. The label, page and title have no default text and start empty.
struct WindowSettings {
    std::string label;
    std::string page;  // served from the embedded asset table
    std::string title;
    double width = 800;
    double height = 600;
    // An absent limit or position is distinct from 0, so test for a value before reading these six
    // fields.
    std::optional<double> min_width;
    std::optional<double> min_height;
    std::optional<double> max_width;
    std::optional<double> max_height;
    std::optional<double> x;
    std::optional<double> y;
    // On by default.
    bool create = true;
    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    bool decorations = true;
    bool visible = true;
    bool focus = true;
    bool focusable = true;
    bool shadow = true;
    bool drag_drop_handling = true;
    bool link_previews = true;
    // Off by default.
    bool center = false;
    bool fullscreen = false;
    bool maximized = false;
    bool transparent = false;
    bool always_on_top = false;
    bool always_on_bottom = false;
    bool visible_on_all_workspaces = false;
    bool content_protected = false;
    bool skip_taskbar = false;
    bool hidden_title = false;
    bool accept_first_mouse = false;
    bool incognito = false;
    bool zoom_hotkeys = false;
    bool browser_extensions = false;
    bool use_https_scheme = false;
    bool scripting_disabled = false;
    bool input_accessory_view_disabled = false;
    // Not set: user agent, theme, background colour, data folder (the identifier's default) …
    std::optional<std::string> user_agent;
    std::optional<std::string> data_directory;
};

struct SecuritySettings {
    // Absent and empty are different states here. The asset generator writes its per-page script
    // hash table empty on the ground that there is no policy, so a policy set here would find no
    // per-page hashes in the generated table.
    std::optional<std::string> content_security_policy;
    std::optional<std::string> dev_content_security_policy;
    std::optional<std::map<std::string, std::string>> extra_headers;
    bool freeze_prototype = false;
    // Has three states: unset, false and true. Testing the optional itself only tells whether it
    // was set, so read the contained value to learn the choice.
    std::optional<bool> dangerous_disable_asset_policy_rewriting;
    bool asset_protocol_enabled = false;
    std::vector<std::string> asset_protocol_scope;
    bool bridge_isolation = false;
    std::vector<std::string> inline_capabilities;
};

struct BuildSettings {
    Url dev_url;
    std::string frontend_dist;
    std::optional<std::string> runner;
    std::optional<std::string> before_dev_command;
    std::optional<std::string> before_build_command;
    std::optional<std::string> before_bundle_command;
    std::vector<std::string> features;
    std::vector<std::string> additional_watch_folders;
};

// The lists say "none" by being empty, while the optional texts can also tell a missing entry from
// an empty one.
struct BundleSettings {
    std::vector<std::string> icons;
    std::optional<std::string> publisher;
    std::optional<std::string> copyright;
    std::vector<std::string> resources;
    std::vector<std::string> external_binaries;
    std::optional<std::string> short_description;
    std::optional<std::string> long_description;
};

using PluginSettings = std::unordered_map<std::string, nlohmann::json>;

struct AppConfig {
    std::string product_name;
    // Plain text here, but a SemVer in PackageDescriptor. Nothing in these types ties the two
    // together, so a version change has to reach both.
    std::string version;
    std::string identifier;
    std::optional<std::string> schema;
    std::optional<std::string> main_binary_name;
    std::vector<WindowSettings> windows;
    SecuritySettings security;
    std::optional<std::string> tray_icon;
    bool macos_private_api = false;
    bool with_global_page_object = false;
    bool gtk_application_id = false;
    BuildSettings build;
    BundleSettings bundle;
    // Look plugins up with find or at: operator[] would insert a null JSON value for a name that
    // is not there. The map is unordered, so do not rely on the order of iteration.
    PluginSettings plugins;
};

struct PackageDescriptor {
    std::string name;
    SemVer version;
    std::string authors;
    std::string description;
    std::string crate_name;
};

AppConfig build_app_config();
PackageDescriptor build_package_descriptor();

// Installer kind recorded in the executable's bundle-type marker ("deb", "rpm", "app", "msi",
// "nsis"), or nothing for this build's "UNK".
std::optional<std::string> bundle_type();

}  // namespace tavrin::config

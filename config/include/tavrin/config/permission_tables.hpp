#pragma once
// Which plugin commands each window may call, with the plugins' global scopes, and the permission
// catalogues of the shell core and plugins kept beside the grants.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "tavrin/config/glob.hpp"

namespace tavrin::config {

struct ScopeValue {
    std::string field;  // "path" or "url"
    std::string value;
    bool operator==(const ScopeValue&) const = default;
};

struct CataloguePermission {
    std::string identifier;
    std::optional<std::string> description;
    std::vector<std::string> allowed_commands;
    std::vector<std::string> denied_commands;
    std::optional<std::vector<ScopeValue>> allowed_scope;
    std::optional<std::vector<ScopeValue>> denied_scope;
    std::optional<std::vector<std::string>> platforms;
    std::optional<std::uint64_t> version;
};

struct PermissionSet {
    std::string identifier;
    std::string description;
    std::vector<std::string> members;
};

struct PermissionCatalogue {
    std::optional<PermissionSet> default_set;
    std::map<std::string, CataloguePermission> permissions;
    std::map<std::string, PermissionSet> sets;
    std::optional<nlohmann::json> global_scope_schema;
};

enum class ExecutionContext { Local, Remote };

struct CommandGrant {
    ExecutionContext context = ExecutionContext::Local;
    std::vector<GlobPattern> windows;
    std::vector<GlobPattern> webviews;
    std::optional<std::uint64_t> scope_id;
};

struct GlobalScope {
    std::vector<ScopeValue> allow;
    std::vector<ScopeValue> deny;
};

struct CallOrigin {
    std::string window;
    std::string webview;
    ExecutionContext context = ExecutionContext::Local;
};

struct AccessGranted {
    const GlobalScope* global_scope;  // nullptr when the plugin has none
};

struct AccessRefused {
    std::string message;
};

using AccessDecision = std::variant<AccessGranted, AccessRefused>;

std::string command_key(std::string_view plugin, std::string_view command);

struct PermissionTables {
    std::map<std::string, PermissionCatalogue> catalogues;
    std::map<std::string, std::vector<CommandGrant>> allowed_commands;
    std::map<std::string, std::vector<CommandGrant>> denied_commands;
    std::map<std::uint64_t, GlobalScope> command_scopes;
    std::map<std::string, GlobalScope> global_scopes;
    bool app_command_checks = false;

    // Runs before any plugin code: refuses with "Command <key> not allowed by ACL".
    AccessDecision check(std::string_view plugin, std::string_view command, const CallOrigin& origin) const;

    // "fs:allow-write-file" or "core:app:allow-version": a permission of a catalogue.
    const CataloguePermission* find_permission(std::string_view qualified) const;
    const PermissionSet* find_set(std::string_view qualified) const;
};

std::map<std::string, PermissionCatalogue> build_permission_catalogues();
std::map<std::string, std::vector<CommandGrant>> build_main_window_grants();
std::map<std::string, GlobalScope> build_global_scopes();
PermissionTables build_permission_tables();

}  // namespace tavrin::config

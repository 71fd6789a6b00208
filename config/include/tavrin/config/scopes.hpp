#pragma once
// The file and URL scopes that the file-writing and URL-opening plugins apply to their arguments.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tavrin/config/glob.hpp"
#include "tavrin/config/permission_tables.hpp"

namespace tavrin::config {

// Resolves a base-directory variable such as "$DOWNLOAD"; absent when the system has no such folder.
using DirectoryResolver = std::function<std::optional<std::filesystem::path>(std::string_view variable)>;

struct ScopeCheck {
    bool allowed;
    std::filesystem::path resolved;  // the normalised path the plugin must act on
    std::string error;               // "forbidden path: …" when refused
};

class FileScope {
public:
    FileScope(const GlobalScope& scope, const DirectoryResolver& resolve);

    // Normalises the path (folders "." and "..", symbolic links of the existing part) before
    // matching, so that neither "../" nor a link leads out of the scope.
    ScopeCheck check(std::string_view path) const;
    // A file the user chose in the save dialog joins the scope for the rest of the run.
    void allow_file(const std::filesystem::path& file);

private:
    std::vector<GlobPattern> allow_;
    std::vector<GlobPattern> deny_;
    std::vector<std::filesystem::path> chosen_files_;
};

class UrlScope {
public:
    explicit UrlScope(const GlobalScope& scope);
    // Empty when allowed, otherwise "Not allowed to open url " + url.
    std::optional<std::string> refuse(std::string_view url) const;

private:
    std::vector<GlobPattern> allow_;
    std::vector<GlobPattern> deny_;
};

std::filesystem::path normalise_path(const std::filesystem::path& path);

}  // namespace tavrin::config

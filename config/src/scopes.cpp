/*
 * Decides whether a file path or a URL lies within a plugin's scope. The constructors turn scope
 * entries into glob patterns, keeping the entries whose field suits the class. Each check first
 * brings its input to one normal form and then matches that form, so different spellings of one
 * target get the same answer. In both classes a matching deny pattern outweighs whatever allows
 * the target.
 */
#include "tavrin/config/scopes.hpp"

#include <algorithm>

#include "tavrin/config/url.hpp"

namespace tavrin::config {
namespace fs = std::filesystem;
namespace {

// Puts a backslash before glob characters so that a real folder name is matched literally: "a[1]"
// becomes "a\[1\]".
std::string escape_glob(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '*' || c == '?' || c == '\\' || c == '[' || c == ']') out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

// "$DOWNLOAD/*" -> "<normalised Downloads folder>/*"; absent when the variable has no folder.
std::optional<GlobPattern> path_pattern(const std::string& value, const DirectoryResolver& resolve) {
    std::string_view text = value;
    std::string prefix;
    if (text.starts_with("$")) {
        const auto slash = text.find('/');
        const std::string_view variable = text.substr(0, slash);
        const auto folder = resolve(variable);
        if (!folder) return std::nullopt;
        // Only the folder is escaped; the rest of the entry keeps its wildcards. The folder passes
        // through normalise_path as checked paths do, so a Downloads folder that is itself a link
        // still matches.
        prefix = escape_glob(normalise_path(*folder).generic_string());
        text = slash == text.npos ? std::string_view{} : text.substr(slash);
    }
    return GlobPattern(prefix + std::string(text), true);
}

}  // namespace

// Resolves links and dots even when the last part of the path does not exist yet. The hop limit
// ends the loop when links keep leading to further links.
fs::path normalise_path(const fs::path& path) {
    fs::path current = path;
    // A link whose target does not exist yet is still followed by a write: resolve it too.
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code error;
        fs::path resolved = fs::weakly_canonical(current, error);
        if (error) resolved = current;
        resolved = resolved.lexically_normal();
        if (!fs::is_symlink(fs::symlink_status(resolved, error))) return resolved;
        const fs::path target = fs::read_symlink(resolved, error);
        if (error) return resolved;
        // A relative link target counts from the folder that holds the link, not from the current
        // directory.
        current = target.is_absolute() ? target : resolved.parent_path() / target;
    }
    return current.lexically_normal();
}

FileScope::FileScope(const GlobalScope& scope, const DirectoryResolver& resolve) {
    for (const auto& value : scope.allow) {
        if (value.field != "path") continue;
        if (auto pattern = path_pattern(value.value, resolve)) allow_.push_back(std::move(*pattern));
    }
    for (const auto& value : scope.deny) {
        if (value.field != "path") continue;
        if (auto pattern = path_pattern(value.value, resolve)) deny_.push_back(std::move(*pattern));
    }
}

// Chosen files are compared as whole paths, so glob characters in their names have no special
// meaning.
void FileScope::allow_file(const fs::path& file) { chosen_files_.push_back(normalise_path(file)); }

ScopeCheck FileScope::check(std::string_view path) const {
    ScopeCheck result{false, {}, "forbidden path: " + std::string(path)};
    // A path with a NUL byte is refused because system calls would stop reading the name there,
    // and so act on a different file than the one checked.
    if (path.empty() || path.find('\0') != std::string_view::npos) return result;
    const fs::path given(path);
    if (!given.is_absolute()) return result;
    const fs::path normal = normalise_path(given);
    const std::string text = normal.generic_string();
    const auto matches = [&](const GlobPattern& p) { return p.matches(text); };
    const bool chosen = std::find(chosen_files_.begin(), chosen_files_.end(), normal) != chosen_files_.end();
    const bool allowed = chosen || std::any_of(allow_.begin(), allow_.end(), matches);
    // Deny patterns are tried even for a file added through allow_file.
    if (!allowed || std::any_of(deny_.begin(), deny_.end(), matches)) return result;
    // Returns the normalised path, which is the form the patterns were matched against.
    return {true, normal, {}};
}

UrlScope::UrlScope(const GlobalScope& scope) {
    for (const auto& value : scope.allow)
        if (value.field == "url") allow_.emplace_back(value.value);
    for (const auto& value : scope.deny)
        if (value.field == "url") deny_.emplace_back(value.value);
}

// An empty result means the URL may be opened. Text that does not parse is refused, and so is
// everything when the allow list is empty.
std::optional<std::string> UrlScope::refuse(std::string_view url) const {
    const std::string refusal = "Not allowed to open url " + std::string(url);
    const auto parsed = parse_url(url);
    if (!parsed) return refusal;
    // Match on the parsed form, so "HTTPS://" is the same scheme as "https://".
    const std::string text = parsed->serialize();
    const auto matches = [&](const GlobPattern& p) { return p.matches(text); };
    if (!std::any_of(allow_.begin(), allow_.end(), matches) || std::any_of(deny_.begin(), deny_.end(), matches)) {
        return refusal;
    }
    return std::nullopt;
}

}  // namespace tavrin::config

/*
 * Decides which paths the page may use: those in the configured scope and the files allowed one by
 * one at run time. One FileAccessState serves the whole app, created by the first call of
 * file_access. The scope is built at the first check, with resolve_base_directory turning its
 * variables into folders. Files allowed before that are remembered and added when it is built.
 */
#include "tavrin/windowshell/app.hpp"
#include "tavrin/windowshell/plugins.hpp"

namespace tavrin::shell {

// Gives no value for an unknown variable or a folder the platform cannot name. With data folder
// /home/u/.local/share and identifier "org.demo", "$DATA" is that folder and "$APPDATA" is
// /home/u/.local/share/org.demo.
std::optional<std::filesystem::path> resolve_base_directory(App& app, std::string_view variable) {
    Platform& platform = app.platform();
    const std::string& identifier = app.context().config.identifier;
    const auto below = [&](UserDirectory base) -> std::optional<std::filesystem::path> {
        auto dir = platform.user_directory(base);
        if (!dir) return std::nullopt;
        return *dir / identifier;
    };
    if (variable == "$DOWNLOAD") return platform.user_directory(UserDirectory::Download);
    if (variable == "$HOME") return platform.user_directory(UserDirectory::Home);
    if (variable == "$DATA" || variable == "$LOCALDATA") return platform.user_directory(UserDirectory::Data);
    if (variable == "$CACHE") return platform.user_directory(UserDirectory::Cache);
    if (variable == "$CONFIG") return platform.user_directory(UserDirectory::Config);
    if (variable == "$TEMP") return platform.user_directory(UserDirectory::Temp);
    if (variable == "$APPDATA" || variable == "$APPLOCALDATA") return below(UserDirectory::Data);
    if (variable == "$APPCONFIG") return below(UserDirectory::Config);
    if (variable == "$APPCACHE") return below(UserDirectory::Cache);
    return std::nullopt;
}

void FileAccessState::allow_file(const std::filesystem::path& file) {
    // Always recorded, but passed on only if the scope exists; otherwise check adds it later.
    chosen_.push_back(file);
    if (scope_) scope_->allow_file(file);
}

config::ScopeCheck FileAccessState::check(App& app, const config::GlobalScope* scope, std::string_view path) {
    // Built once, from the scope of the first call; the argument of later calls is not looked at.
    // The lambda keeps a reference to app, which must outlive this state.
    if (!scope_) {
        static const config::GlobalScope kNothing;
        scope_.emplace(scope ? *scope : kNothing,
                       [&app](std::string_view variable) -> std::optional<std::filesystem::path> {
                           auto folder = resolve_base_directory(app, variable);
                           // With Downloads switched off the desktop names the home folder itself; the Downloads
                           // grant must not become a grant of every file there (~/.bashrc, say).
                           if (folder && variable == "$DOWNLOAD") {
                               const auto home = app.platform().user_directory(UserDirectory::Home);
                               // If the home folder is unknown the comparison cannot be made, and
                               // the grant is dropped as well. Both sides are normalised so that
                               // spelling does not hide a match.
                               if (!home || config::normalise_path(*folder) == config::normalise_path(*home))
                                   return std::nullopt;
                           }
                           return folder;
                       });
        for (const auto& file : chosen_) scope_->allow_file(file);
    }
    return scope_->check(path);
}

// The plugins call this in setup and again at each use, and they all get the same object, so a
// file chosen in the dialog is open to the file commands.
FileAccessState& file_access(App& app) {
    if (auto* state = app.state<FileAccessState>()) return *state;
    return app.manage(std::make_shared<FileAccessState>());
}

}  // namespace tavrin::shell

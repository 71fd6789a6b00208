#pragma once
// The shell's plugins, by kind. Each lives in windowshell/plugins/<name>.cpp.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <filesystem>
#include <optional>
#include <string_view>

#include "tavrin/config/scopes.hpp"
#include "tavrin/windowshell/plugin.hpp"

namespace tavrin::shell {

class App;

// "process": exit with a code, restart.
std::unique_ptr<Plugin> make_process_plugin();

// "single-instance": a later start hands its arguments and working directory to the running one.
using SecondInstanceCallback =
    std::function<void(App& app, std::vector<std::string> arguments, std::string working_directory)>;
std::unique_ptr<Plugin> make_single_instance_plugin(SecondInstanceCallback callback);

// "updater": check, download, verify and install updates (settings: endpoints, pubkey).
std::unique_ptr<Plugin> make_updater_plugin();

// "autostart": start at login, with extra command-line arguments for that start.
std::unique_ptr<Plugin> make_autostart_plugin(std::vector<std::string> login_arguments);

// "deep-link": the custom URL schemes of the deep-link settings.
std::unique_ptr<Plugin> make_deep_link_plugin();

// The deep-link plugin's managed state.
class DeepLinkState {
public:
    // `has_settings` false: the record has no deep-link entry; nothing is registered or handled.
    DeepLinkState(bool has_settings, std::vector<std::string> schemes)
        : has_settings_(has_settings), schemes_(std::move(schemes)) {}
    bool has_settings() const { return has_settings_; }
    const std::vector<std::string>& schemes() const { return schemes_; }
    // Takes an argument list whose first item is the program path: a single URL of one of the
    // schemes becomes `current` and the page event "deep-link://new-url".
    void handle_arguments(App& app, const std::vector<std::string>& arguments);
    std::vector<std::string> current() const;

private:
    bool has_settings_;
    std::vector<std::string> schemes_;
    mutable std::mutex lock_;
    std::vector<std::string> current_;
};

// The file scope of this run: the "fs" global scope plus every file chosen in the save dialog.
class FileAccessState {
public:
    void allow_file(const std::filesystem::path& file);
    // Checks a path the page named; the result carries the normalised path to act on.
    config::ScopeCheck check(App& app, const config::GlobalScope* scope, std::string_view path);

private:
    std::optional<config::FileScope> scope_;
    std::vector<std::filesystem::path> chosen_;
};
FileAccessState& file_access(App& app);

// "$DOWNLOAD", "$HOME", "$APPDATA" …: the folder of a base-directory variable on this system.
std::optional<std::filesystem::path> resolve_base_directory(App& app, std::string_view variable);

// What the page holds by number ("rid"), such as an open file; "plugin:resources|close" drops
// one, and a page load drops them all.
class Resource {
public:
    virtual ~Resource() = default;
};
class ResourceTable {
public:
    std::uint32_t add(std::unique_ptr<Resource> resource);
    template <class T>
    T* find(std::uint32_t rid) {
        const auto found = resources_.find(rid);
        return found == resources_.end() ? nullptr : dynamic_cast<T*>(found->second.get());
    }
    bool close(std::uint32_t rid) { return resources_.erase(rid) > 0; }
    void clear() { resources_.clear(); }

private:
    std::map<std::uint32_t, std::unique_ptr<Resource>> resources_;
    std::uint32_t next_ = 1;
};
ResourceTable& resources(App& app);

// "fs": file access within the file scope.
std::unique_ptr<Plugin> make_fs_plugin();
// "dialog": native dialogs.
std::unique_ptr<Plugin> make_dialog_plugin();
// "opener": opening URLs with the system's handler, within the URL scope.
std::unique_ptr<Plugin> make_opener_plugin(bool open_links_on_click);
// The opener's managed state: whether a link the user clicks that leads out of the application
// goes to the system's handler.
struct OpenerSettings {
    bool open_links_on_click = false;
};

}  // namespace tavrin::shell

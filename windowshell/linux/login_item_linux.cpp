// Start at login on Linux: an XDG autostart entry, <config home>/autostart/<identifier>.desktop.
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "linux_services.hpp"
#include "tavrin/windowshell/error.hpp"

namespace tavrin::shell::linux_desktop {
namespace fs = std::filesystem;
namespace {

// Switches start at login on and off by writing or deleting one desktop entry per identifier. The
// entry file is the only record: is_enabled looks for it, enable replaces it whole and disable
// removes it, so repeated calls do no harm. The three share file(), which asks for the
// configuration folder anew on each call and throws when it is unknown.
class AutostartEntry final : public LoginItem {
public:
    explicit AutostartEntry(FolderSource config_home) : config_home_(std::move(config_home)) {}

    bool is_enabled(const LaunchEntry& entry) override {
        std::error_code error;
        // With the error code, a missing or unreachable entry reads as not enabled instead of
        // throwing.
        return fs::is_regular_file(file(entry), error);
    }

    void enable(const LaunchEntry& entry) override {
        if (entry.executable.empty()) throw ShellError("the program's path is unknown");
        std::string text = "[Desktop Entry]\n";
        text += "Type=Application\n";
        text += "Version=1.0\n";
        text += "Name=" + string_value(entry.name) + "\n";
        text += "Exec=" + exec_value(entry.executable, entry.arguments) + "\n";
        text += "Terminal=false\n";
        text += "StartupNotify=false\n";
        text += "X-GNOME-Autostart-enabled=true\n";
        write_file_atomically(file(entry), text);
    }

    void disable(const LaunchEntry& entry) override {
        const fs::path path = file(entry);
        // An entry that is already gone counts as disabled.
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
            throw ShellError("cannot remove " + path.string() + ": " + std::strerror(errno));
        }
    }

private:
    fs::path file(const LaunchEntry& entry) const {
        const fs::path config = config_home_();
        // An empty folder would otherwise give a path relative to the working directory.
        if (config.empty()) throw ShellError("the user's configuration folder is unknown");
        return config / "autostart" / (entry.identifier + ".desktop");
    }

    FolderSource config_home_;
};

}  // namespace

std::unique_ptr<LoginItem> make_login_item(FolderSource config_home) {
    return std::make_unique<AutostartEntry>(std::move(config_home));
}

}  // namespace tavrin::shell::linux_desktop

// URL schemes on Linux: a desktop entry that handles x-scheme-handler/<scheme>, made the default
// handler in the user's mimeapps.list. Both are rewritten at every start, so they always name the
// program that ran last.
#include <fstream>
#include <sstream>

#include "linux_services.hpp"
#include "tavrin/windowshell/error.hpp"

namespace tavrin::shell::linux_desktop {
namespace fs = std::filesystem;
namespace {

// Accepts a lower-case letter followed by lower-case letters, digits, "+", "-" or ".": "my-app"
// passes, while "", "1app" and "MyApp" fail. The scheme goes unescaped into a file name and into
// the MimeType line, so "/", ";" and line breaks must not get through.
bool is_scheme_name(std::string_view scheme) {
    if (scheme.empty() || !(scheme[0] >= 'a' && scheme[0] <= 'z')) return false;
    for (char c : scheme) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')) return false;
    }
    return true;
}

class DesktopSchemeRegistrar final : public SchemeRegistrar {
public:
    // The two sources are kept as functions and asked at each registration, not here.
    DesktopSchemeRegistrar(FolderSource data_home, FolderSource config_home)
        : data_home_(std::move(data_home)), config_home_(std::move(config_home)) {}

    void register_scheme(const std::string& scheme, const LaunchEntry& entry) override {
        if (!is_scheme_name(scheme)) throw ShellError("invalid URL scheme \"" + scheme + "\"");
        if (entry.executable.empty()) throw ShellError("the program's path is unknown");
        const fs::path data = data_home_();
        const fs::path config = config_home_();
        // An empty folder would turn the paths below into relative ones, written under the working
        // directory.
        if (data.empty() || config.empty()) throw ShellError("the user's data and configuration folders are unknown");

        // One entry for each scheme: identifier "org.demo" with scheme "demo" gives
        // "org.demo-demo-handler.desktop".
        const std::string desktop_id = entry.identifier + "-" + scheme + "-handler.desktop";
        std::string text = "[Desktop Entry]\n";
        text += "Type=Application\n";
        text += "Name=" + string_value(entry.name) + "\n";
        // "%u" is the desktop entry field code that the launching desktop replaces with the URL.
        text += "Exec=" + exec_value(entry.executable, entry.arguments, "%u") + "\n";
        text += "Terminal=false\n";
        text += "NoDisplay=true\n";
        text += "MimeType=x-scheme-handler/" + scheme + ";\n";
        // The entry is written before mimeapps.list, so the list does not name a handler that is
        // still to be created.
        write_file_atomically(data / "applications" / desktop_id, text);

        const fs::path mimeapps = config / "mimeapps.list";
        std::string existing;
        std::error_code error;
        // A missing list is no error: existing stays empty and the new list starts from that.
        if (fs::exists(mimeapps, error)) {
            std::ifstream in(mimeapps, std::ios::binary);
            // Going on with an empty text would replace the user's other default handlers, so an
            // unreadable list stops the registration.
            if (!in) throw ShellError("cannot read " + mimeapps.string());
            std::ostringstream buffer;
            buffer << in.rdbuf();
            existing = buffer.str();
        }
        write_file_atomically(mimeapps, with_default_handler(existing, "x-scheme-handler/" + scheme, desktop_id));
    }

private:
    FolderSource data_home_;
    FolderSource config_home_;
};

}  // namespace

std::unique_ptr<SchemeRegistrar> make_scheme_registrar(FolderSource data_home, FolderSource config_home) {
    return std::make_unique<DesktopSchemeRegistrar>(std::move(data_home), std::move(config_home));
}

}  // namespace tavrin::shell::linux_desktop

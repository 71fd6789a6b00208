// Start at login for the current user: a value named after the application under the per-user
// Run key, holding the quoted program path and its login arguments.
#include "tavrin/windowshell/error.hpp"
#include "windows_services.hpp"

namespace tavrin::shell::windows_desktop {
namespace {

class RunKeyLoginItem final : public LoginItem {
public:
    bool is_enabled(const LaunchEntry& entry) override {
        const RegistryKey key = create_user_key(kRunKey);
        const LSTATUS status =
            RegQueryValueExW(key.get(), widen(entry.name).c_str(), nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_SUCCESS) return true;
        if (status == ERROR_FILE_NOT_FOUND) return false;
        throw ShellError("cannot read the login start: " + describe_error(static_cast<DWORD>(status)));
    }

    void enable(const LaunchEntry& entry) override {
        if (entry.executable.empty()) throw ShellError("the program's path is unknown");
        const RegistryKey key = create_user_key(kRunKey);
        // The program always in quotes (a path without spaces too), then the login arguments.
        std::wstring line = L"\"" + ordinary_path(entry.executable.wstring()) + L"\"";
        for (const auto& argument : entry.arguments) line += L" " + quote_argument(widen(argument));
        set_string_value(key, widen(entry.name), line);
    }

    void disable(const LaunchEntry& entry) override {
        const RegistryKey key = create_user_key(kRunKey);
        const LSTATUS status = RegDeleteValueW(key.get(), widen(entry.name).c_str());
        // Already off is what was asked for.
        if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) {
            throw ShellError("cannot remove the login start: " + describe_error(static_cast<DWORD>(status)));
        }
    }
};

}  // namespace

std::unique_ptr<LoginItem> make_login_item() { return std::make_unique<RunKeyLoginItem>(); }

}  // namespace tavrin::shell::windows_desktop

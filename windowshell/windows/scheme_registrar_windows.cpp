// The URL scheme for the current user: HKCU\Software\Classes\<scheme>, written at every start so
// that it names the program that ran last.
#include "tavrin/windowshell/error.hpp"
#include "windows_services.hpp"

namespace tavrin::shell::windows_desktop {
namespace {

// Writes three keys that let Windows open a scheme's links with the given program: the scheme
// itself, its icon and its open command. An entry without a path is refused before anything is
// written, and a repeated call sets the same values again.
class RegistrySchemes final : public SchemeRegistrar {
public:
    void register_scheme(const std::string& scheme, const LaunchEntry& entry) override {
        if (entry.executable.empty()) throw ShellError("the program's path is unknown");
        const std::wstring base = L"Software\\Classes\\" + widen(scheme);
        const std::wstring program = ordinary_path(entry.executable.wstring());
        {
            const RegistryKey key = create_user_key(base);
            set_string_value(key, L"", widen("URL:" + entry.identifier + " protocol"));
            // The presence of this value, even empty, marks the key as a URL scheme.
            set_string_value(key, L"URL Protocol", L"");
        }
        {
            const RegistryKey key = create_user_key(base + L"\\DefaultIcon");
            set_string_value(key, L"", program + L",0");
        }
        const RegistryKey key = create_user_key(base + L"\\shell\\open\\command");
        // Windows puts the link in place of %1; the quotes keep a path with spaces whole.
        set_string_value(key, L"", L"\"" + program + L"\" \"%1\"");
    }
};

}  // namespace

std::unique_ptr<SchemeRegistrar> make_scheme_registrar() { return std::make_unique<RegistrySchemes>(); }

}  // namespace tavrin::shell::windows_desktop

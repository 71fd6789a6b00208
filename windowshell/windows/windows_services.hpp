#pragma once
// The Windows implementations of the desktop-service seams (system_services.hpp), and the text
// helpers they share. Only windowshell/windows/ includes this header.
#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tavrin/windowshell/system_services.hpp"

namespace tavrin::shell::windows_desktop {

// The mark of a single-instance hand-over in COPYDATASTRUCT::dwData.
inline constexpr ULONG_PTR kHandOverMark = 1542;

std::unique_ptr<InstanceLock> make_instance_lock();
// HKCU\Software\Classes\<scheme> with its icon and open command.
std::unique_ptr<SchemeRegistrar> make_scheme_registrar();
// A value named after the application under HKCU\…\CurrentVersion\Run.
std::unique_ptr<LoginItem> make_login_item();
std::unique_ptr<UrlOpener> make_url_opener();
std::unique_ptr<SaveDialog> make_save_dialog();
std::unique_ptr<ProcessLauncher> make_process_launcher();
// `post` hands the transfer's callbacks to the main thread.
std::unique_ptr<HttpClient> make_http_client(std::function<void(std::function<void()>)> post);
std::unique_ptr<UpdateInstaller> make_update_installer();

SystemServices make_services(std::function<void(std::function<void()>)> post);

// UTF-8 <-> UTF-16. Invalid sequences become U+FFFD in both directions.
std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);
// False when the UTF-16 text holds an unpaired surrogate (no valid Unicode).
bool is_valid_utf16(std::wstring_view text);

// The system's error text for a Windows error code, with the code: "Access is denied. (os error 5)".
std::string describe_error(DWORD code);

// An extended-length path ("\\?\C:\x", "\\?\UNC\srv\share\x") in its ordinary form when that form
// exists and fits MAX_PATH; every other path unchanged.
std::wstring ordinary_path(std::wstring_view path);

// The running program's full path (the buffer grows until it holds the whole path).
std::optional<std::wstring> module_path();

// One command-line argument quoted so that CommandLineToArgvW reads it back unchanged.
std::wstring quote_argument(std::wstring_view argument);
// The program, then each argument, quoted and separated by spaces.
std::wstring command_line(const std::filesystem::path& program, const std::vector<std::string>& arguments);

// The text of a hand-over message: up to the first NUL within `size` bytes, as UTF-8 with
// invalid sequences replaced.
std::string hand_over_text(const void* data, std::size_t size);

// The per-user key paths.
inline constexpr const wchar_t* kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// An open registry key, closed when it goes.
class RegistryKey {
public:
    RegistryKey() = default;
    explicit RegistryKey(HKEY key) : key_(key) {}
    RegistryKey(RegistryKey&& other) noexcept : key_(other.release()) {}
    RegistryKey& operator=(RegistryKey&& other) noexcept {
        reset(other.release());
        return *this;
    }
    ~RegistryKey() { reset(); }
    HKEY get() const { return key_; }
    HKEY release() {
        HKEY key = key_;
        key_ = nullptr;
        return key;
    }
    void reset(HKEY key = nullptr) {
        if (key_) RegCloseKey(key_);
        key_ = key;
    }

private:
    HKEY key_ = nullptr;
};

// Creates or opens HKCU\<path> with read and write access; throws ShellError naming the key.
RegistryKey create_user_key(const std::wstring& path);
// Sets a REG_SZ value (`name` empty: the default value); throws ShellError naming it.
void set_string_value(const RegistryKey& key, const std::wstring& name, const std::wstring& data);

}  // namespace tavrin::shell::windows_desktop

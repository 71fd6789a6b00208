// URLs go to the user's default handler through the shell; a file is shown selected in Explorer.
#include "windows_services.hpp"

#include <shellapi.h>

namespace tavrin::shell::windows_desktop {
namespace {

std::optional<std::string> shell_execute(const std::wstring& file, const std::wstring& parameters) {
    const auto result = reinterpret_cast<INT_PTR>(ShellExecuteW(
        nullptr, L"open", file.c_str(), parameters.empty() ? nullptr : parameters.c_str(), nullptr, SW_SHOWNORMAL));
    // Values up to 32 are errors; the thread's last error tells which.
    if (result > 32) return std::nullopt;
    const DWORD error = GetLastError();
    return "the system could not open it: " + describe_error(error ? error : static_cast<DWORD>(result));
}

class ShellUrlOpener final : public UrlOpener {
public:
    void open_url(const std::string& url, std::function<void(std::optional<std::string>)> done) override {
        done(shell_execute(widen(url), L""));
    }

    void reveal(const std::filesystem::path& path, std::function<void(std::optional<std::string>)> done) override {
        done(shell_execute(L"explorer.exe", L"/select," + quote_argument(path.wstring())));
    }
};

}  // namespace

std::unique_ptr<UrlOpener> make_url_opener() { return std::make_unique<ShellUrlOpener>(); }

}  // namespace tavrin::shell::windows_desktop

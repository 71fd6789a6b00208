// The running program's file and starting programs (a restart, an installer).
#include "tavrin/windowshell/error.hpp"
#include "windows_services.hpp"

namespace tavrin::shell::windows_desktop {
namespace {

class Win32Launcher final : public ProcessLauncher {
public:
    // Read at start, in its ordinary form: the path the registry and the Run key name.
    Win32Launcher() {
        if (const auto path = module_path()) executable_ = ordinary_path(*path);
    }

    std::filesystem::path executable() override { return executable_; }

    void spawn(const std::filesystem::path& program, const std::vector<std::string>& arguments) override {
        if (program.empty()) throw ShellError("failed to start the program: its path is unknown");
        std::wstring line = command_line(program, arguments);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        if (!CreateProcessW(program.wstring().c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                            &startup, &process)) {
            throw ShellError("failed to start " + narrow(program.wstring()) + ": " + describe_error(GetLastError()));
        }
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }

private:
    std::filesystem::path executable_;
};

}  // namespace

std::unique_ptr<ProcessLauncher> make_process_launcher() { return std::make_unique<Win32Launcher>(); }

}  // namespace tavrin::shell::windows_desktop

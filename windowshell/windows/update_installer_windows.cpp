// Installing an update on Windows: the verified package is an installer. It is written to the
// temporary folder and started; this process then ends with 0 and the installer starts the
// application again.
#include <cstdio>

#include "tavrin/windowshell/error.hpp"
#include "windows_services.hpp"

namespace tavrin::shell::windows_desktop {
namespace {

// Writes the package to a file named after the process id, starts it and ends the process. A
// failure to write throws ShellError before anything is started; on success install does not
// return.
class StartInstaller final : public UpdateInstaller {
public:
    std::string target() override { return "windows-x86_64"; }

    void install(std::span<const std::uint8_t> package, const std::filesystem::path&) override {
        if (package.empty()) throw ShellError("the update package is empty");
        wchar_t folder[MAX_PATH + 1] = {};
        const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
        // A result above MAX_PATH is the size the call would have needed, so the folder was not
        // filled in.
        if (length == 0 || length > MAX_PATH) throw ShellError("the temporary folder is unknown");
        const std::filesystem::path installer =
            std::filesystem::path(folder) / (L"tavrin-update-" + std::to_wstring(GetCurrentProcessId()) + L".exe");
        // The file is closed on return. It was opened without sharing, so starting it earlier
        // would fail.
        write_installer(installer, package);
        make_process_launcher()->spawn(installer, {});
        // ExitProcess does not flush the C streams, so buffered output would be lost.
        std::fflush(nullptr);
        ExitProcess(0);
    }

private:
    static void write_installer(const std::filesystem::path& file, std::span<const std::uint8_t> package) {
        HANDLE handle = CreateFileW(file.wstring().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            throw ShellError("cannot write the installer: " + describe_error(GetLastError()));
        }
        std::size_t done = 0;
        bool ok = true;
        while (ok && done < package.size()) {
            DWORD written = 0;
            // Pieces of at most 1 MiB always fit a DWORD; 2.5 MiB takes at least three writes.
            const auto piece = static_cast<DWORD>(std::min<std::size_t>(package.size() - done, 1u << 20));
            ok = WriteFile(handle, package.data() + done, piece, &written, nullptr) && written > 0;
            done += written;
        }
        // Read before closing and deleting, as both may replace the last error.
        const DWORD error = ok ? 0 : GetLastError();
        CloseHandle(handle);
        if (!ok) {
            DeleteFileW(file.wstring().c_str());
            throw ShellError("cannot write the installer: " + describe_error(error));
        }
    }
};

}  // namespace

std::unique_ptr<UpdateInstaller> make_update_installer() { return std::make_unique<StartInstaller>(); }

}  // namespace tavrin::shell::windows_desktop

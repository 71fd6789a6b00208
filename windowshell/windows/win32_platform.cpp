// The Windows back end of the window shell: the Win32 message loop on the main thread, the
// system's folders, arguments and standard streams. Windows with their web view: webview2_window.cpp.
#include "windows_services.hpp"

#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstdio>

#include "tavrin/windowshell/error.hpp"
#include "tavrin/windowshell/platform.hpp"
#include "webview2_window.hpp"

namespace tavrin::shell {
namespace {

using windows_desktop::describe_error;
using windows_desktop::narrow;
using windows_desktop::widen;

// Runs the program's message loop and gives the shell access to folders, arguments, streams and
// files. Work from any thread is put on the heap and posted to a hidden message-only window, whose
// procedure runs and frees it on the thread that created the platform. That same thread has to
// call `init` and then `run`, because COM, the windows and the loop belong to it. `init` also
// reports a failure the constructor had in making the hidden window. Windows come from a factory
// passed in, so the loop doesn't depend on the web view.
constexpr UINT kRunPosted = WM_APP + 1;
constexpr const wchar_t* kDispatchClass = L"TavrinShellDispatch";

// Writes in pieces of at most 1 MiB and moves on by what was really written, so 2.5 MiB takes
// three writes when each is taken whole. An error or a write of zero bytes ends the loop, and the
// rest is dropped without a report.
void write_stream(DWORD which, std::string_view text) {
    HANDLE stream = GetStdHandle(which);
    // A program started from the desktop has no streams: the text is dropped.
    if (stream == nullptr || stream == INVALID_HANDLE_VALUE) return;
    while (!text.empty()) {
        DWORD written = 0;
        const auto piece = static_cast<DWORD>(std::min<std::size_t>(text.size(), 1u << 20));
        if (!WriteFile(stream, text.data(), piece, &written, nullptr) || written == 0) return;
        text.remove_prefix(written);
    }
}

std::optional<std::filesystem::path> known_folder(REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    const HRESULT result = SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path);
    std::optional<std::filesystem::path> folder;
    if (SUCCEEDED(result) && path && *path) folder = std::filesystem::path(path);
    // The buffer has to be freed even when the call fails, and freeing null does nothing. The path
    // was copied above, so the result doesn't depend on it.
    CoTaskMemFree(path);
    return folder;
}

class Win32Platform final : public Platform {
public:
    // The constructing thread becomes the main thread, since the hidden window is tied to it.
    // `services_` is made before that window exists, so work posted while it is being made would
    // be dropped.
    explicit Win32Platform(windows_desktop::WindowFactory windows)
        : windows_(std::move(windows)),
          main_thread_(GetCurrentThreadId()),
          services_(windows_desktop::make_services([this](std::function<void()> work) { post(std::move(work)); })) {
        create_dispatch_window();
    }

    ~Win32Platform() override {
        if (dispatch_) DestroyWindow(dispatch_);
        // Balances only a CoInitializeEx of this object that succeeded.
        if (com_ready_) CoUninitialize();
    }

    void init() override {
        // The web view's objects live in a single-threaded apartment on this thread.
        const HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        // RPC_E_CHANGED_MODE means that COM already runs on this thread in another mode. It is
        // accepted, but `com_ready_` stays false, because that call must not be balanced by
        // CoUninitialize.
        if (FAILED(result) && result != RPC_E_CHANGED_MODE) {
            throw ShellError("cannot initialise COM: " + describe_error(static_cast<DWORD>(result)));
        }
        com_ready_ = SUCCEEDED(result);
        if (!dispatch_)
            throw ShellError("cannot create the shell's message window: " + describe_error(dispatch_error_));
    }

    std::unique_ptr<NativeWindow> create_window(const WindowSpec& spec, WindowHandlers handlers) override {
        return windows_(spec, std::move(handlers));
    }

    void run(std::function<void()> on_ready) override {
        // Posted rather than called, so that `on_ready` runs inside the loop like any other work.
        // If `quit` came before `run`, the function returns without dispatching it.
        post(std::move(on_ready));
        if (quit_requested_) return;
        MSG message;
        // GetMessageW returns 0 for WM_QUIT and -1 for an error; both end the loop.
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }

    void quit() override {
        quit_requested_ = true;
        // PostQuitMessage reaches only the calling thread's own loop, so another thread sends
        // WM_QUIT to the main thread instead.
        if (GetCurrentThreadId() == main_thread_) PostQuitMessage(0);
        else PostThreadMessageW(main_thread_, WM_QUIT, 0, 0);
    }

    // Can be called from any thread. A posted item belongs to `dispatch_procedure`, which frees
    // it; if there is no window or posting fails, it is deleted here and the work doesn't run.
    void post(std::function<void()> work) override {
        auto* item = new std::function<void()>(std::move(work));
        if (!dispatch_ || !PostMessageW(dispatch_, kRunPosted, 0, reinterpret_cast<LPARAM>(item))) delete item;
    }

    std::optional<std::filesystem::path> user_directory(UserDirectory which) override {
        switch (which) {
            case UserDirectory::Download:
                return known_folder(FOLDERID_Downloads);
            case UserDirectory::Data:
                return known_folder(FOLDERID_RoamingAppData);
            case UserDirectory::Config:
                return known_folder(FOLDERID_RoamingAppData);
            case UserDirectory::Cache:
                return known_folder(FOLDERID_LocalAppData);
            case UserDirectory::Home:
                return known_folder(FOLDERID_Profile);
            case UserDirectory::Temp: {
                wchar_t folder[MAX_PATH + 1] = {};
                const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
                // On success the length leaves out the terminating null. A result above MAX_PATH
                // is the size a larger buffer would need, and then `folder` holds no path.
                if (length == 0 || length > MAX_PATH) return std::nullopt;
                return std::filesystem::path(std::wstring(folder, length));
            }
        }
        return std::nullopt;
    }

    std::vector<std::string> arguments() override {
        int count = 0;
        LPWSTR* list = CommandLineToArgvW(GetCommandLineW(), &count);
        std::vector<std::string> out;
        for (int i = 0; list && i < count; ++i) out.push_back(narrow(list[i]));
        // The array and its strings are one block, so a single free is enough. The arguments were
        // converted to copies before it.
        if (list) LocalFree(list);
        return out;
    }

    std::string current_directory() override {
        // Called without a buffer, this returns the size with the terminating null; the second
        // call returns the length without it. A folder of 7 characters gives 8 and then 7. A
        // second result that isn't smaller than the first means the folder changed to a longer one
        // in between, and the answer is empty.
        const DWORD size = GetCurrentDirectoryW(0, nullptr);
        if (size == 0) return {};
        std::wstring folder(size, L'\0');
        const DWORD length = GetCurrentDirectoryW(size, folder.data());
        if (length == 0 || length >= size) return {};
        folder.resize(length);
        return windows_desktop::is_valid_utf16(folder) ? narrow(folder) : std::string();
    }

    SystemServices& services() override { return services_; }

    std::optional<std::string> write_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                                          const WriteOptions& options) override;

    void write_stdout(std::string_view text) override { write_stream(STD_OUTPUT_HANDLE, text); }
    void write_stderr(std::string_view text) override { write_stream(STD_ERROR_HANDLE, text); }

    [[noreturn]] void exit_process(int code) override {
        // Buffered C output is written first, because ExitProcess ends the process without
        // unwinding the stack.
        std::fflush(nullptr);
        ExitProcess(static_cast<UINT>(code));
    }

private:
    void create_dispatch_window() {
        WNDCLASSEXW window_class{};
        window_class.cbSize = sizeof window_class;
        window_class.lpfnWndProc = &Win32Platform::dispatch_procedure;
        window_class.hInstance = GetModuleHandleW(nullptr);
        window_class.lpszClassName = kDispatchClass;
        RegisterClassExW(&window_class);  // fails harmlessly when it is registered already
        // A message-only window is never shown and doesn't depend on the program's other windows.
        // Work sent to a window also gets through while a dialog runs its own message loop, where
        // messages posted to the bare thread would be lost.
        dispatch_ = CreateWindowExW(0, kDispatchClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                    GetModuleHandleW(nullptr), nullptr);
        // Saved at once, before another call can overwrite it; `init` throws with it.
        if (!dispatch_) dispatch_error_ = GetLastError();
    }

    static LRESULT CALLBACK dispatch_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
        if (message == kRunPosted) {
            // Takes ownership before the call, so the item is freed even if the work throws.
            std::unique_ptr<std::function<void()>> work(reinterpret_cast<std::function<void()>*>(lparam));
            (*work)();
            return 0;
        }
        return DefWindowProcW(window, message, wparam, lparam);
    }

    windows_desktop::WindowFactory windows_;
    DWORD main_thread_;
    HWND dispatch_ = nullptr;
    DWORD dispatch_error_ = 0;
    bool com_ready_ = false;
    bool quit_requested_ = false;
    SystemServices services_;
};

// Returns nothing on success and the error's text otherwise. Empty `bytes` skip the writing loop,
// but the file is still created or cut to zero length as the options say.
std::optional<std::string> Win32Platform::write_file(const std::filesystem::path& path,
                                                     std::span<const std::uint8_t> bytes, const WriteOptions& options) {
    const std::wstring name = path.wstring();
    // Never through a symbolic link (or another reparse point) in the last component.
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        return std::string("the path is a symbolic link");
    }
    // `create_new` comes first and fails if the file exists. Otherwise appending keeps the content
    // and plain writing replaces it, and without `create` a missing file is an error in both
    // cases.
    DWORD disposition;
    if (options.create_new) disposition = CREATE_NEW;
    else if (options.append) disposition = options.create ? OPEN_ALWAYS : OPEN_EXISTING;
    else disposition = options.create ? CREATE_ALWAYS : TRUNCATE_EXISTING;
    // Append access without general write access makes each write go to the end of the file.
    const DWORD access = options.append ? FILE_APPEND_DATA : GENERIC_WRITE;
    // The share mode of 0 keeps others from opening the file until it is closed.
    HANDLE file = CreateFileW(name.c_str(), access, 0, nullptr, disposition,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return describe_error(GetLastError());
    std::size_t done = 0;
    std::optional<std::string> error;
    while (done < bytes.size()) {
        DWORD written = 0;
        const auto piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
        if (!WriteFile(file, bytes.data() + done, piece, &written, nullptr) || written == 0) {
            error = describe_error(GetLastError());
            break;
        }
        done += written;
    }
    // The file is closed on each path from here. A failure to close is reported only if no write
    // failed before, so the first error is kept.
    if (!CloseHandle(file) && !error) error = describe_error(GetLastError());
    return error;
}

}  // namespace

}  // namespace tavrin::shell

namespace tavrin::shell::windows_desktop {
std::unique_ptr<Platform> make_win32_platform(WindowFactory windows) {
    return std::make_unique<Win32Platform>(std::move(windows));
}
}  // namespace tavrin::shell::windows_desktop

namespace tavrin::shell {
// The platform the program runs with: its windows are the ones with a web view.
std::unique_ptr<Platform> make_platform() {
    return windows_desktop::make_win32_platform(windows_desktop::create_webview_window);
}
}  // namespace tavrin::shell

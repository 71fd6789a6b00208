#pragma once
// The operating-system seam of the window shell: one interface, one implementation per platform
// (windowshell/linux/ with GTK 3 + WebKitGTK; windowshell/windows/ with Win32 + WebView2).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tavrin/config/app_config.hpp"
#include "tavrin/config/app_context.hpp"
#include "tavrin/windowshell/system_services.hpp"

namespace tavrin::shell {

// A request of a web view on the application-private scheme.
struct SchemeRequest {
    std::string method;
    std::string uri;
    std::map<std::string, std::string> headers;  // names in lower case
    std::vector<std::uint8_t> body;
    std::string window;    // label of the window whose web view asked
    std::string page_uri;  // the address the web view shows
    // Set when the body could not be read whole (an error, or more than the limit): the request is
    // refused, never served with a partial or empty body.
    std::optional<std::string> body_error;
};

// The largest request body the shell reads (a command's arguments or a file to write).
inline constexpr std::size_t kMaxRequestBody = 128u * 1024 * 1024;

struct SchemeResponse {
    int status = 200;
    std::string reason = "OK";
    std::map<std::string, std::string> headers;  // always carries Content-Type
    std::vector<std::uint8_t> body;
};

using SchemeResponder = std::function<void(SchemeResponse)>;

struct WindowHandlers {
    // Answer later is fine; the responder must be called once, on the main thread.
    std::function<void(SchemeRequest, SchemeResponder)> on_scheme_request;
    std::function<void()> on_close_requested;
    std::function<void()> on_destroyed;
    std::function<void()> on_page_load_started;
    // Navigations to other schemes or hosts never enter the view.
    std::function<void(std::string uri)> on_external_navigation;
};

struct WindowSpec {
    config::WindowSettings settings;
    std::string scheme;       // "app"
    std::string start_uri;    // "app://localhost/index.html"
    std::string init_script;  // runs before the page's scripts, top frame
    config::WindowIcon icon;
    std::filesystem::path data_directory;
    std::filesystem::path cache_directory;
};

class NativeWindow {
public:
    virtual ~NativeWindow() = default;
    virtual void evaluate_script(const std::string& script) = 0;
    // Brings the window to the front when it is visible and not minimized.
    virtual bool focus() = 0;
    virtual void close() = 0;
    virtual std::string title() const = 0;
    // The toolkit's window (a GtkWindow*, an HWND) for dialogs that need a parent; may be null.
    virtual void* system_handle() { return nullptr; }
};

enum class UserDirectory { Download, Data, Cache, Config, Home, Temp };

struct WriteOptions {
    bool append = false;
    bool create = true;
    bool create_new = false;
    std::optional<unsigned> mode;
};

// How a file handle is opened ("plugin:fs|open"): at least one of read, write and append.
struct OpenOptions {
    bool read = false;
    bool write = false;
    bool append = false;
    bool truncate = false;
    bool create = false;
    bool create_new = false;
    std::optional<unsigned> mode;
};

// A file the page holds a handle to; destroying it closes the file.
class OpenFile {
public:
    virtual ~OpenFile() = default;
    // Both answer the error text, if any; `write` writes everything or fails.
    virtual std::optional<std::string> write(std::span<const std::uint8_t> bytes) = 0;
    virtual std::optional<std::string> truncate(std::uint64_t length) = 0;
};

class Platform {
public:
    virtual ~Platform() = default;
    // Prepares the windowing system; throws ShellError with the reason.
    virtual void init() = 0;
    virtual std::unique_ptr<NativeWindow> create_window(const WindowSpec& spec, WindowHandlers handlers) = 0;
    // Runs the event loop on the calling thread; `on_ready` runs once when it starts.
    virtual void run(std::function<void()> on_ready) = 0;
    virtual void quit() = 0;
    // Hands work to the main thread; safe from any thread.
    virtual void post(std::function<void()> work) = 0;
    virtual std::optional<std::filesystem::path> user_directory(UserDirectory which) = 0;
    virtual std::vector<std::string> arguments() = 0;
    virtual std::string current_directory() = 0;
    // The desktop services (single instance, URL scheme, login start, URLs, dialogs, updates).
    virtual SystemServices& services() = 0;
    // Writes a file without following a symbolic link in its last component; the error text, if any.
    virtual std::optional<std::string> write_file(const std::filesystem::path& path,
                                                  std::span<const std::uint8_t> bytes, const WriteOptions& options) = 0;
    // Opens a file without following a symbolic link in its last component; null with `error` set
    // when it cannot.
    virtual std::unique_ptr<OpenFile> open_file(const std::filesystem::path& /*path*/, const OpenOptions& /*options*/,
                                                std::string& error) {
        error = "file handles are not supported on this platform";
        return nullptr;
    }
    // Writes to a standard stream; a missing stream drops the text silently.
    virtual void write_stdout(std::string_view text) = 0;
    virtual void write_stderr(std::string_view text) = 0;
    [[noreturn]] virtual void exit_process(int code) = 0;
};

// The platform this program was built for.
std::unique_ptr<Platform> make_platform();

}  // namespace tavrin::shell

#pragma once
// The desktop services the plugins need from the operating system, one seam each. Every seam has
// one implementation per platform (windowshell/linux/…, windowshell/windows/…); tests hand in
// doubles. Every call happens on the main thread, and so does every callback.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin::shell {

class NativeWindow;

// What the system starts for the application: a login start, a URL-scheme handler.
struct LaunchEntry {
    std::string identifier;  // "com.tavrin.ai": names the entries
    std::string name;        // "Tavrin AI"
    std::filesystem::path executable;
    std::vector<std::string> arguments;
};

// One running instance per user and identifier; a later start hands its data to it.
class InstanceLock {
public:
    enum class Claim { First, Running };
    virtual ~InstanceLock() = default;
    // Takes the instance name for this process, or reports that another instance holds it.
    virtual Claim claim(const std::string& identifier) = 0;
    // First instance: each hand-over's data reaches `on_hand_over`; it is answered once that returns.
    virtual void listen(std::function<void(std::string data)> on_hand_over) = 0;
    // Later instance: sends the data and waits until the running instance has handled it; false
    // when no running instance answers (it is still starting or already closing).
    virtual bool hand_over(std::string_view data) = 0;
    // Frees the name; further hand-overs find nobody.
    virtual void release() = 0;
};

// Makes the application the user's handler of a URL scheme.
class SchemeRegistrar {
public:
    virtual ~SchemeRegistrar() = default;
    // Throws ShellError with the reason.
    virtual void register_scheme(const std::string& scheme, const LaunchEntry& entry) = 0;
};

// Start at login for the current user.
class LoginItem {
public:
    virtual ~LoginItem() = default;
    virtual bool is_enabled(const LaunchEntry& entry) = 0;
    // Both throw ShellError with the reason.
    virtual void enable(const LaunchEntry& entry) = 0;
    virtual void disable(const LaunchEntry& entry) = 0;
};

// The system's default handler for a URL (the browser for web addresses).
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // `done` gets the error text, if any.
    virtual void open_url(const std::string& url, std::function<void(std::optional<std::string>)> done) = 0;
    // Shows a file in the system's file manager.
    virtual void reveal(const std::filesystem::path& path, std::function<void(std::optional<std::string>)> done) = 0;
};

struct SaveDialogOptions {
    std::optional<std::string> title;
    std::optional<std::string> default_path;
    std::vector<std::pair<std::string, std::vector<std::string>>> filters;  // name, extensions
};

class SaveDialog {
public:
    virtual ~SaveDialog() = default;
    // Shows the native save dialog over `parent`; `done` gets the chosen file or nothing.
    virtual void show(NativeWindow* parent, const SaveDialogOptions& options,
                      std::function<void(std::optional<std::filesystem::path>)> done) = 0;
};

// The running program and starting it again.
class ProcessLauncher {
public:
    virtual ~ProcessLauncher() = default;
    // The program file as it was when this process started (an update may replace the file).
    virtual std::filesystem::path executable() = 0;
    // Starts the program file with these arguments (program path excluded); throws ShellError.
    virtual void spawn(const std::filesystem::path& program, const std::vector<std::string>& arguments) = 0;
};

// Plain HTTP(S) GET with the body handed over piece by piece.
struct HttpHandlers {
    // The status and the announced length, before any body.
    std::function<void(int status, std::optional<std::uint64_t> content_length)> on_response;
    // A piece of the body; answering false stops the transfer (then `on_done` gets "cancelled").
    std::function<bool(std::span<const std::uint8_t> piece)> on_piece;
    // The end: nothing, or the error text (a cut connection is an error).
    std::function<void(std::optional<std::string> error)> on_done;
    // Whether a redirect may be followed to this address; absent: every redirect is followed.
    std::function<bool(const std::string& url)> may_follow;
};

class HttpClient {
public:
    virtual ~HttpClient() = default;
    virtual void get(const std::string& url, HttpHandlers handlers) = 0;
};

// Puts a verified update package in place of the installed program.
class UpdateInstaller {
public:
    virtual ~UpdateInstaller() = default;
    // "linux-x86_64", "windows-x86_64": the key of this program in an update manifest.
    virtual std::string target() = 0;
    // Throws ShellError with the reason; the installed program is unchanged then.
    virtual void install(std::span<const std::uint8_t> package, const std::filesystem::path& installed_program) = 0;
};

// The set a platform carries; each can be replaced (tests, doubles).
struct SystemServices {
    std::unique_ptr<InstanceLock> instance_lock;
    std::unique_ptr<SchemeRegistrar> schemes;
    std::unique_ptr<LoginItem> login_item;
    std::unique_ptr<UrlOpener> url_opener;
    std::unique_ptr<SaveDialog> save_dialog;
    std::unique_ptr<ProcessLauncher> launcher;
    std::unique_ptr<HttpClient> http;
    std::unique_ptr<UpdateInstaller> installer;
};

}  // namespace tavrin::shell

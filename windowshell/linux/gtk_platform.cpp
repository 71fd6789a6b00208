// The Linux back end of the window shell: GTK 3 windows with a WebKitGTK 4.1 web view each.
#include "gtk_platform.hpp"

#include <fcntl.h>
#include <cerrno>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>

#include "cpu_painting.hpp"
#include "tavrin/windowshell/error.hpp"

namespace tavrin::shell {
namespace gtk {
namespace {

// Writes the whole text, going on after a short write with what is left.
void write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written <= 0) return;  // a missing or closed stream drops the text
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

}  // namespace

void GtkPlatform::init() {
    // With SIGPIPE ignored, writing to a pipe whose reader has gone returns an error, which
    // write_all handles, instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    linux_desktop::paint_on_cpu_without_gpu();
    // gtk_init_check reports a missing display to its caller, where gtk_init would end the
    // process.
    if (!gtk_init_check(nullptr, nullptr)) throw ShellError("cannot open the display (is DISPLAY set?)");
}

// The web context has to exist before the window's constructor runs, because the view is created
// inside it.
std::unique_ptr<NativeWindow> GtkPlatform::create_window(const WindowSpec& spec, WindowHandlers handlers) {
    ensure_context(spec);
    return std::make_unique<GtkNativeWindow>(*this, spec, std::move(handlers));
}

// Queues on_ready as the first work of the main loop and then blocks until quit. The function is
// moved to the heap because it outlives this call's argument; GLib deletes it through the destroy
// callback once it has run. High priority puts it ahead of work that was posted before the loop
// started.
void GtkPlatform::run(std::function<void()> on_ready) {
    auto* ready = new std::function<void()>(std::move(on_ready));
    g_idle_add_full(
        G_PRIORITY_HIGH,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        ready, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    // A quit that came before the loop started is honoured here by not entering it.
    if (!quit_requested_) {
        running_ = true;
        gtk_main();
        running_ = false;
    }
}

void GtkPlatform::quit() {
    quit_requested_ = true;
    // gtk_main_quit is valid only inside a running loop; before that, the flag alone carries the
    // request to run.
    if (running_ && gtk_main_level() > 0) gtk_main_quit();
}

// Queues work for the main loop's thread. GLib allows this call from other threads, so they can
// use it to reach GTK. Work of this kind runs in the order it was posted, and the heap copy is
// deleted after its single run.
void GtkPlatform::post(std::function<void()> work) {
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(work)),
        [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

// GLib owns the returned strings, so they are copied into a path. A null or empty answer gives
// nothing instead of an empty path, which would later resolve against the current folder.
std::optional<std::filesystem::path> GtkPlatform::user_directory(UserDirectory which) {
    const char* dir = nullptr;
    switch (which) {
        case UserDirectory::Data:
            dir = g_get_user_data_dir();
            break;
        case UserDirectory::Cache:
            dir = g_get_user_cache_dir();
            break;
        case UserDirectory::Config:
            dir = g_get_user_config_dir();
            break;
        case UserDirectory::Home:
            dir = g_get_home_dir();
            break;
        case UserDirectory::Temp:
            dir = g_get_tmp_dir();
            break;
        case UserDirectory::Download:
            dir = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
            // The download folder may be unset in the user's configuration; then Downloads under
            // the home folder is used, without a check that it exists.
            if (!dir || !*dir) {
                const char* home = g_get_home_dir();
                if (!home || !*home) return std::nullopt;
                return std::filesystem::path(home) / "Downloads";
            }
            break;
    }
    if (!dir || !*dir) return std::nullopt;
    return std::filesystem::path(dir);
}

// The kernel ends each argument with a NUL, so splitting there keeps empty arguments and adds none
// at the end. The program's own name comes first; an unreadable file gives an empty list.
std::vector<std::string> GtkPlatform::arguments() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::vector<std::string> args;
    std::string arg;
    while (std::getline(in, arg, '\0')) args.push_back(arg);
    return args;
}

// The current folder can have been deleted, in which case the result is an empty string and not an
// exception.
std::string GtkPlatform::current_directory() {
    std::error_code error;
    const auto cwd = std::filesystem::current_path(error);
    return error ? std::string{} : cwd.string();
}

std::unique_ptr<OpenFile> GtkPlatform::open_file(const std::filesystem::path& path, const OpenOptions& options,
                                                 std::string& error) {
    return linux_desktop::open_file(path, options, error);
}

void GtkPlatform::write_stdout(std::string_view text) { write_all(STDOUT_FILENO, text); }
void GtkPlatform::write_stderr(std::string_view text) { write_all(STDERR_FILENO, text); }

void GtkPlatform::exit_process(int code) {
    // _exit does not flush stdio buffers, so this is done by hand first.
    std::fflush(nullptr);
    // Ending here skips library destructors that may run after the display is gone.
    _exit(code);
}

// Creates the one web context that the windows share. The first window's spec decides its folders
// and scheme; later calls return at once.
void GtkPlatform::ensure_context(const WindowSpec& spec) {
    if (context_) return;
    std::error_code error;
    std::filesystem::create_directories(spec.data_directory, error);
    std::filesystem::create_directories(spec.cache_directory, error);
    // The context keeps its own reference to the data manager, so this one can be dropped at the
    // end of the function.
    const GObjectRef<WebKitWebsiteDataManager> data(
        webkit_website_data_manager_new("base-data-directory", spec.data_directory.c_str(), "base-cache-directory",
                                        spec.cache_directory.c_str(), nullptr));
    context_ = webkit_web_context_new_with_website_data_manager(data.get());
    webkit_web_context_set_cache_model(context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
    // Secure and CORS-enabled; never "local", which breaks module scripts.
    webkit_security_manager_register_uri_scheme_as_secure(security, spec.scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, spec.scheme.c_str());
    // The platform is passed as a bare pointer, so it must outlive the requests made through this
    // context.
    webkit_web_context_register_uri_scheme(context_, spec.scheme.c_str(), &GtkPlatform::on_scheme_request, this,
                                           nullptr);
}

// Writes directly into the named file, unlike write_file_atomically, so a failure midway leaves
// part of the data behind. Gives the system's error text, or nothing on success.
std::optional<std::string> GtkPlatform::write_file(const std::filesystem::path& path,
                                                   std::span<const std::uint8_t> bytes, const WriteOptions& options) {
    // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link; links in
    // the folders before it are still followed.
    int flags = O_WRONLY | O_CLOEXEC | O_NOFOLLOW;
    if (options.append) flags |= O_APPEND;
    else flags |= O_TRUNC;
    if (options.create || options.create_new) flags |= O_CREAT;
    // create_new makes an existing file an error. Without create or create_new, a missing file is
    // the error.
    if (options.create_new) flags |= O_EXCL;
    // The mode matters only when the file is created, and the process's umask is taken off it:
    // 0666 under umask 022 gives 0644.
    const int fd = ::open(path.c_str(), flags, options.mode ? static_cast<mode_t>(*options.mode) : 0666);
    if (fd < 0) return std::string(g_strerror(errno));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0) {
            if (errno == EINTR) continue;
            const std::string error = g_strerror(errno);
            ::close(fd);
            return error;
        }
        done += static_cast<std::size_t>(written);
    }
    // Some file systems report a failed write only at close, so its result counts too.
    if (::close(fd) != 0) return std::string(g_strerror(errno));
    return std::nullopt;
}

}  // namespace gtk

// Construction does not open the display; init does that and must come before any window is
// created.
std::unique_ptr<Platform> make_platform() { return std::make_unique<gtk::GtkPlatform>(); }

}  // namespace tavrin::shell

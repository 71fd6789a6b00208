// The Linux back end of the window shell: GTK 3 windows with a WebKitGTK 4.1 web view each.
#include <fcntl.h>
#include <cerrno>
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "linux_services.hpp"
#include "tavrin/config/text.hpp"
#include "tavrin/windowshell/error.hpp"
#include "tavrin/windowshell/platform.hpp"

namespace tavrin::shell {
namespace {

template <class T>
struct GObjectRef {
    T* ptr = nullptr;
    GObjectRef() = default;
    explicit GObjectRef(T* p) : ptr(p) {}
    GObjectRef(const GObjectRef&) = delete;
    GObjectRef& operator=(const GObjectRef&) = delete;
    ~GObjectRef() {
        if (ptr) g_object_unref(ptr);
    }
    T* get() const { return ptr; }
};

void write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written <= 0) return;  // a missing or closed stream drops the text
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

class GtkPlatform;

class GtkNativeWindow final : public NativeWindow {
public:
    GtkNativeWindow(GtkPlatform& platform, const WindowSpec& spec, WindowHandlers handlers);
    ~GtkNativeWindow() override;

    void evaluate_script(const std::string& script) override {
        if (view_)
            webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    bool focus() override {
        if (!window_ || !gtk_widget_get_visible(window_)) return false;
        GdkWindow* native = gtk_widget_get_window(window_);
        if (native && (gdk_window_get_state(native) & GDK_WINDOW_STATE_ICONIFIED)) return false;
        if (gtk_window_is_active(GTK_WINDOW(window_))) return false;
        gtk_window_present(GTK_WINDOW(window_));
        return true;
    }
    void close() override {
        if (window_) gtk_widget_destroy(window_);
    }
    std::string title() const override {
        const char* t = window_ ? gtk_window_get_title(GTK_WINDOW(window_)) : nullptr;
        return t ? t : "";
    }
    void* system_handle() override { return window_; }

    WebKitWebView* view() const { return view_; }
    GtkWindow* gtk_window() const { return window_ ? GTK_WINDOW(window_) : nullptr; }
    const WindowHandlers& handlers() const { return handlers_; }

private:
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                     gpointer self);
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
    static void on_destroy(GtkWidget*, gpointer self);

    GtkPlatform& platform_;
    WindowHandlers handlers_;
    GtkWidget* window_ = nullptr;
    WebKitWebView* view_ = nullptr;
};

class GtkPlatform final : public Platform {
public:
    void init() override {
        std::signal(SIGPIPE, SIG_IGN);
        if (!gtk_init_check(nullptr, nullptr)) throw ShellError("cannot open the display (is DISPLAY set?)");
    }

    std::unique_ptr<NativeWindow> create_window(const WindowSpec& spec, WindowHandlers handlers) override {
        ensure_context(spec);
        return std::make_unique<GtkNativeWindow>(*this, spec, std::move(handlers));
    }

    void run(std::function<void()> on_ready) override {
        auto* ready = new std::function<void()>(std::move(on_ready));
        g_idle_add_full(
            G_PRIORITY_HIGH,
            [](gpointer data) -> gboolean {
                (*static_cast<std::function<void()>*>(data))();
                return G_SOURCE_REMOVE;
            },
            ready, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
        if (!quit_requested_) {
            running_ = true;
            gtk_main();
            running_ = false;
        }
    }

    void quit() override {
        quit_requested_ = true;
        if (running_ && gtk_main_level() > 0) gtk_main_quit();
    }

    void post(std::function<void()> work) override {
        g_idle_add_full(
            G_PRIORITY_DEFAULT,
            [](gpointer data) -> gboolean {
                (*static_cast<std::function<void()>*>(data))();
                return G_SOURCE_REMOVE;
            },
            new std::function<void()>(std::move(work)),
            [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    }

    std::optional<std::filesystem::path> user_directory(UserDirectory which) override {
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

    std::vector<std::string> arguments() override {
        std::ifstream in("/proc/self/cmdline", std::ios::binary);
        std::vector<std::string> args;
        std::string arg;
        while (std::getline(in, arg, '\0')) args.push_back(arg);
        return args;
    }

    std::string current_directory() override {
        std::error_code error;
        const auto cwd = std::filesystem::current_path(error);
        return error ? std::string{} : cwd.string();
    }

    SystemServices& services() override { return services_; }

    std::optional<std::string> write_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                                          const WriteOptions& options) override;

    std::unique_ptr<OpenFile> open_file(const std::filesystem::path& path, const OpenOptions& options,
                                        std::string& error) override {
        return linux_desktop::open_file(path, options, error);
    }

    void write_stdout(std::string_view text) override { write_all(STDOUT_FILENO, text); }
    void write_stderr(std::string_view text) override { write_all(STDERR_FILENO, text); }

    [[noreturn]] void exit_process(int code) override {
        std::fflush(nullptr);
        // Ending here skips library destructors that may run after the display is gone.
        _exit(code);
    }

    WebKitWebContext* context() const { return context_; }

    void register_view(WebKitWebView* view, GtkNativeWindow* window) { views_[view] = window; }
    void unregister_view(WebKitWebView* view) { views_.erase(view); }
    GtkNativeWindow* window_for(WebKitWebView* view) {
        const auto found = views_.find(view);
        return found == views_.end() ? nullptr : found->second;
    }

private:
    void ensure_context(const WindowSpec& spec);
    static void on_scheme_request(WebKitURISchemeRequest* request, gpointer self);

    WebKitWebContext* context_ = nullptr;
    SystemServices services_ = linux_desktop::make_services();
    std::map<WebKitWebView*, GtkNativeWindow*> views_;
    bool running_ = false;
    bool quit_requested_ = false;
};

void GtkPlatform::ensure_context(const WindowSpec& spec) {
    if (context_) return;
    std::error_code error;
    std::filesystem::create_directories(spec.data_directory, error);
    std::filesystem::create_directories(spec.cache_directory, error);
    const GObjectRef<WebKitWebsiteDataManager> data(
        webkit_website_data_manager_new("base-data-directory", spec.data_directory.c_str(), "base-cache-directory",
                                        spec.cache_directory.c_str(), nullptr));
    context_ = webkit_web_context_new_with_website_data_manager(data.get());
    webkit_web_context_set_cache_model(context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
    // Secure and CORS-enabled; never "local", which breaks module scripts.
    webkit_security_manager_register_uri_scheme_as_secure(security, spec.scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, spec.scheme.c_str());
    webkit_web_context_register_uri_scheme(context_, spec.scheme.c_str(), &GtkPlatform::on_scheme_request, this,
                                           nullptr);
}

struct PendingRequest {
    GtkPlatform* platform;
    WebKitURISchemeRequest* request;
    SchemeRequest parsed;
    GInputStream* body = nullptr;
};

SchemeResponder make_responder(WebKitURISchemeRequest* request) {
    g_object_ref(request);
    auto holder = std::make_shared<WebKitURISchemeRequest*>(request);
    return [holder](SchemeResponse response) {
        WebKitURISchemeRequest* req = *holder;
        if (!req) return;
        *holder = nullptr;
        auto* body = new std::vector<std::uint8_t>(std::move(response.body));
        const std::size_t body_size = body->size();
        GBytes* bytes = g_bytes_new_with_free_func(
            body->data(), body->size(), [](gpointer data) { delete static_cast<std::vector<std::uint8_t>*>(data); },
            body);
        const GObjectRef<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
        g_bytes_unref(bytes);  // the stream holds it
        const GObjectRef<WebKitURISchemeResponse> answer(
            webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(body_size)));
        webkit_uri_scheme_response_set_status(answer.get(), static_cast<guint>(response.status),
                                              response.reason.c_str());
        SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
        for (const auto& [name, value] : response.headers) {
            soup_message_headers_append(headers, name.c_str(), value.c_str());
            if (config::ascii_lower(name) == "content-type") {
                webkit_uri_scheme_response_set_content_type(answer.get(), value.c_str());
            }
        }
        webkit_uri_scheme_response_set_http_headers(answer.get(), headers);
        webkit_uri_scheme_request_finish_with_response(req, answer.get());
        g_object_unref(req);
    };
}

void deliver(PendingRequest* pending) {
    GtkNativeWindow* window = pending->platform->window_for(webkit_uri_scheme_request_get_web_view(pending->request));
    SchemeResponder respond = make_responder(pending->request);
    if (!window || !window->handlers().on_scheme_request) {
        respond({404, "Not Found", {{"Content-Type", "text/plain"}}, {}});
    } else {
        window->handlers().on_scheme_request(std::move(pending->parsed), std::move(respond));
    }
    g_object_unref(pending->request);
    delete pending;
}

void read_body(PendingRequest* pending);

void GtkPlatform::on_scheme_request(WebKitURISchemeRequest* request, gpointer self) {
    auto* platform = static_cast<GtkPlatform*>(self);
    auto* pending = new PendingRequest{platform, request, {}};
    g_object_ref(request);
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    pending->parsed.method = method ? method : "GET";
    pending->parsed.uri = webkit_uri_scheme_request_get_uri(request);
    WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
    const char* page = view ? webkit_web_view_get_uri(view) : nullptr;
    pending->parsed.page_uri = page ? page : "";
    if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
        soup_message_headers_foreach(
            headers,
            [](const char* name, const char* value, gpointer map) {
                (*static_cast<std::map<std::string, std::string>*>(map))[config::ascii_lower(name)] = value;
            },
            &pending->parsed.headers);
    }
    GInputStream* body = webkit_uri_scheme_request_get_http_body(request);
    if (!body) {
        deliver(pending);
        return;
    }
    pending->body = body;  // the request's reference is ours now
    read_body(pending);
}

// Reads the body piece by piece up to the limit; a failure or an oversized body is reported with
// the request, never delivered as a shorter body.
void read_body(PendingRequest* pending) {
    g_input_stream_read_bytes_async(
        pending->body, 256 * 1024, G_PRIORITY_DEFAULT, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto* pending = static_cast<PendingRequest*>(data);
            GError* error = nullptr;
            GBytes* piece = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &error);
            gsize size = 0;
            const auto* bytes = piece ? static_cast<const std::uint8_t*>(g_bytes_get_data(piece, &size)) : nullptr;
            const bool too_large = piece && pending->parsed.body.size() + size > kMaxRequestBody;
            if (!piece || too_large || size == 0) {
                if (!piece) {
                    pending->parsed.body_error = std::string("the request body could not be read: ") +
                                                 (error ? error->message : "unknown error");
                } else if (too_large) {
                    pending->parsed.body_error =
                        "the request body is larger than " + std::to_string(kMaxRequestBody / (1024 * 1024)) + " MiB";
                }
                if (error) g_error_free(error);
                if (piece) g_bytes_unref(piece);
                if (pending->parsed.body_error) pending->parsed.body.clear();
                g_input_stream_close(pending->body, nullptr, nullptr);
                g_object_unref(pending->body);
                pending->body = nullptr;
                deliver(pending);
                return;
            }
            pending->parsed.body.insert(pending->parsed.body.end(), bytes, bytes + size);
            g_bytes_unref(piece);
            read_body(pending);
        },
        pending);
}

GtkNativeWindow::GtkNativeWindow(GtkPlatform& platform, const WindowSpec& spec, WindowHandlers handlers)
    : platform_(platform), handlers_(std::move(handlers)) {
    const auto& s = spec.settings;
    const GObjectRef<WebKitUserContentManager> content(webkit_user_content_manager_new());
    WebKitUserScript* bridge = webkit_user_script_new(spec.init_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content.get(), bridge);
    webkit_user_script_unref(bridge);

    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", platform.context(),
                                         "user-content-manager", content.get(), nullptr));
    WebKitSettings* settings = webkit_web_view_get_settings(view_);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    if (s.user_agent) webkit_settings_set_user_agent(settings, s.user_agent->c_str());

    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window_), s.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window_), static_cast<int>(s.width), static_cast<int>(s.height));
    if (s.min_width || s.min_height) {
        GdkGeometry hints{};
        hints.min_width = s.min_width ? static_cast<int>(*s.min_width) : -1;
        hints.min_height = s.min_height ? static_cast<int>(*s.min_height) : -1;
        gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &hints, GDK_HINT_MIN_SIZE);
    }
    gtk_window_set_resizable(GTK_WINDOW(window_), s.resizable);
    gtk_window_set_decorated(GTK_WINDOW(window_), s.decorations);
    gtk_window_set_deletable(GTK_WINDOW(window_), s.closable);
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window_), s.skip_taskbar);
    gtk_window_set_keep_above(GTK_WINDOW(window_), s.always_on_top);
    gtk_window_set_accept_focus(GTK_WINDOW(window_), s.focusable);
    if (s.center) gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);
    if (spec.icon.rgba) {
        const GObjectRef<GdkPixbuf> icon(gdk_pixbuf_new_from_data(
            spec.icon.rgba, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(spec.icon.width),
            static_cast<int>(spec.icon.height), static_cast<int>(spec.icon.width * 4), nullptr, nullptr));
        gtk_window_set_icon(GTK_WINDOW(window_), icon.get());
    }
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));

    platform_.register_view(view_, this);
    g_signal_connect(view_, "decide-policy", G_CALLBACK(&GtkNativeWindow::on_decide_policy), this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(&GtkNativeWindow::on_load_changed), this);
    g_signal_connect(window_, "destroy", G_CALLBACK(&GtkNativeWindow::on_destroy), this);

    webkit_web_view_load_uri(view_, spec.start_uri.c_str());
    if (s.maximized) gtk_window_maximize(GTK_WINDOW(window_));
    if (s.fullscreen) gtk_window_fullscreen(GTK_WINDOW(window_));
    if (s.visible) gtk_widget_show_all(window_);
    if (s.visible && s.focus) gtk_window_present(GTK_WINDOW(window_));
    gtk_widget_grab_focus(GTK_WIDGET(view_));
}

GtkNativeWindow::~GtkNativeWindow() {
    if (window_) {
        g_signal_handlers_disconnect_by_data(window_, this);
        if (view_) {
            g_signal_handlers_disconnect_by_data(view_, this);
            platform_.unregister_view(view_);
        }
        gtk_widget_destroy(window_);
    }
}

gboolean GtkNativeWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                           WebKitPolicyDecisionType type, gpointer self) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        return FALSE;
    }
    auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const std::string uri = webkit_uri_request_get_uri(request);
    const bool local = uri.rfind("app://localhost/", 0) == 0 || uri == "app://localhost";
    if (local && type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
    // Other addresses (and new windows) never enter the application's view; only what the user
    // clicked is handed on, never a frame or script that navigates by itself.
    webkit_policy_decision_ignore(decision);
    auto* window = static_cast<GtkNativeWindow*>(self);
    if (!local && webkit_navigation_action_is_user_gesture(action) && window->handlers_.on_external_navigation) {
        window->handlers_.on_external_navigation(uri);
    }
    return TRUE;
}

void GtkNativeWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    auto* window = static_cast<GtkNativeWindow*>(self);
    if (event == WEBKIT_LOAD_STARTED && window->handlers_.on_page_load_started)
        window->handlers_.on_page_load_started();
}

void GtkNativeWindow::on_destroy(GtkWidget*, gpointer self) {
    auto* window = static_cast<GtkNativeWindow*>(self);
    if (window->view_) window->platform_.unregister_view(window->view_);
    window->window_ = nullptr;
    window->view_ = nullptr;
    if (window->handlers_.on_destroyed) window->handlers_.on_destroyed();
}

std::optional<std::string> GtkPlatform::write_file(const std::filesystem::path& path,
                                                   std::span<const std::uint8_t> bytes, const WriteOptions& options) {
    int flags = O_WRONLY | O_CLOEXEC | O_NOFOLLOW;
    if (options.append) flags |= O_APPEND;
    else flags |= O_TRUNC;
    if (options.create || options.create_new) flags |= O_CREAT;
    if (options.create_new) flags |= O_EXCL;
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
    if (::close(fd) != 0) return std::string(g_strerror(errno));
    return std::nullopt;
}

}  // namespace

std::unique_ptr<Platform> make_platform() { return std::make_unique<GtkPlatform>(); }

}  // namespace tavrin::shell

/*
 * Ties GTK windows and their web views to the shell's platform interface. The platform runs the
 * main loop and holds the web context its windows share, plus a map from view to window. A window
 * enters its view in that map when built and removes it when destroyed; a scheme request uses the
 * map to find the handler of the window it came from. Windows keep a reference to the platform, so
 * it must outlive them.
 */
#pragma once
// The GTK back end's platform and window types, shared by its files: the platform (main loop and
// process services), its windows, and the app scheme's request handling.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <map>

#include "linux_services.hpp"
#include "tavrin/windowshell/platform.hpp"

namespace tavrin::shell::gtk {

// Takes over a reference the caller already owns and drops it at the end of the scope, without
// adding one. Wrapping a borrowed pointer would therefore release someone else's reference.
// Copying is disabled because two holders would release the same reference twice.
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

class GtkPlatform;

// The object can outlive its GTK window: once the widget is destroyed, both pointers are null and
// the methods do nothing or return empty values. Closing normally goes from close to the page,
// then on_view_close, a blank page, on_load_changed and finally on_destroy.
class GtkNativeWindow final : public NativeWindow {
public:
    GtkNativeWindow(GtkPlatform& platform, const WindowSpec& spec, WindowHandlers handlers);
    ~GtkNativeWindow() override;

    void evaluate_script(const std::string& script) override;
    bool focus() override;
    void close() override;
    std::string title() const override;
    // Null once the GTK window has been destroyed.
    void* system_handle() override { return window_; }

    WebKitWebView* view() const { return view_; }
    GtkWindow* gtk_window() const { return window_ ? GTK_WINDOW(window_) : nullptr; }
    const WindowHandlers& handlers() const { return handlers_; }

private:
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                     gpointer self);
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
    static gboolean on_delete(GtkWidget*, GdkEvent* event, gpointer self);
    static void on_view_close(WebKitWebView*, gpointer self);
    static void on_destroy(GtkWidget*, gpointer self);

    GtkPlatform& platform_;
    // A callback may be empty, so test it before calling.
    WindowHandlers handlers_;
    // GTK itself holds the reference to a top-level window; on_destroy clears this pointer when
    // the widget goes.
    GtkWidget* window_ = nullptr;
    // Owned by window_ as its child, and so cleared together with it.
    WebKitWebView* view_ = nullptr;
    bool leaving_ = false;  // the page agreed to close; the view is unloading it
};

class GtkPlatform final : public Platform {
public:
    void init() override;
    std::unique_ptr<NativeWindow> create_window(const WindowSpec& spec, WindowHandlers handlers) override;
    void run(std::function<void()> on_ready) override;
    void quit() override;
    void post(std::function<void()> work) override;
    std::optional<std::filesystem::path> user_directory(UserDirectory which) override;
    std::vector<std::string> arguments() override;
    std::string current_directory() override;
    SystemServices& services() override { return services_; }
    std::optional<std::string> write_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                                          const WriteOptions& options) override;
    std::unique_ptr<OpenFile> open_file(const std::filesystem::path& path, const OpenOptions& options,
                                        std::string& error) override;
    void write_stdout(std::string_view text) override;
    void write_stderr(std::string_view text) override;
    [[noreturn]] void exit_process(int code) override;

    WebKitWebContext* context() const { return context_; }

    void register_view(WebKitWebView* view, GtkNativeWindow* window) { views_[view] = window; }
    void unregister_view(WebKitWebView* view) { views_.erase(view); }
    // Null for a view that is not registered, such as one whose window was destroyed while its
    // request was waiting.
    GtkNativeWindow* window_for(WebKitWebView* view) {
        const auto found = views_.find(view);
        return found == views_.end() ? nullptr : found->second;
    }

private:
    void ensure_context(const WindowSpec& spec);
    // Defined with the request handling (gtk_scheme_request.cpp).
    static void on_scheme_request(WebKitURISchemeRequest* request, gpointer self);

    // Null until the first create_window.
    WebKitWebContext* context_ = nullptr;
    SystemServices services_ = linux_desktop::make_services();
    // Owns neither side, so an entry must be removed before its window or view goes.
    std::map<WebKitWebView*, GtkNativeWindow*> views_;
    // True while gtk_main is running.
    bool running_ = false;
    // Stays set once quit is called, so a later run returns without starting the loop.
    bool quit_requested_ = false;
};

}  // namespace tavrin::shell::gtk

// A GTK 3 window holding one WebKitGTK web view; app:// pages stay in it, other addresses go out.
#include "gtk_platform.hpp"

namespace tavrin::shell::gtk {

// The script runs without a callback, so its result and its errors are dropped. The length of -1
// means the text ends at its first NUL. After the window is destroyed this does nothing.
void GtkNativeWindow::evaluate_script(const std::string& script) {
    if (view_)
        webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

// Returns true only when it asked GTK to bring the window forward. A hidden, minimized or already
// active window is left as it is and gives false.
bool GtkNativeWindow::focus() {
    if (!window_ || !gtk_widget_get_visible(window_)) return false;
    GdkWindow* native = gtk_widget_get_window(window_);
    if (native && (gdk_window_get_state(native) & GDK_WINDOW_STATE_ICONIFIED)) return false;
    if (gtk_window_is_active(GTK_WINDOW(window_))) return false;
    gtk_window_present(GTK_WINDOW(window_));
    return true;
}

// The page is asked first, as a browser closes a tab: it may refuse (beforeunload). Once it agrees,
// see on_view_close.
void GtkNativeWindow::close() {
    // The page has already agreed, so a second close while it unloads must not ask it again.
    if (leaving_) return;
    if (view_) webkit_web_view_try_close(view_);
    else if (window_) gtk_widget_destroy(window_);
}

// Empty when there is no title or the window has been destroyed.
std::string GtkNativeWindow::title() const {
    const char* t = window_ ? gtk_window_get_title(GTK_WINDOW(window_)) : nullptr;
    return t ? t : "";
}

// Builds the view, then the window around it, then connects the signals, and starts loading last.
// The order matters: the first page already needs the init script, the view's entry in the
// platform's map and the navigation check.
GtkNativeWindow::GtkNativeWindow(GtkPlatform& platform, const WindowSpec& spec, WindowHandlers handlers)
    : platform_(platform), handlers_(std::move(handlers)) {
    const auto& s = spec.settings;
    const GObjectRef<WebKitUserContentManager> content(webkit_user_content_manager_new());
    // The script runs at the start of each document, before the page's own scripts, and in the top
    // frame only, so embedded frames do not get it.
    WebKitUserScript* bridge = webkit_user_script_new(spec.init_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content.get(), bridge);
    webkit_user_script_unref(bridge);

    // The context and content manager can be given only while the view is being constructed, hence
    // g_object_new with properties.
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
        // A side without a minimum gets -1, which leaves it to the size GTK works out from the
        // content: a minimum width of 400 alone gives 400 by -1.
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
        // The pixbuf points at the caller's pixels without copying them, so they must stay valid
        // as long as the icon is in use. A row takes four bytes per pixel, so an icon 32 pixels
        // wide has rows of 128 bytes.
        const GObjectRef<GdkPixbuf> icon(gdk_pixbuf_new_from_data(
            spec.icon.rgba, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(spec.icon.width),
            static_cast<int>(spec.icon.height), static_cast<int>(spec.icon.width * 4), nullptr, nullptr));
        gtk_window_set_icon(GTK_WINDOW(window_), icon.get());
    }
    // The window takes over the new view's floating reference here and owns it from now on.
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));

    // Must come before the load below; a request from an unregistered view is answered with 404.
    platform_.register_view(view_, this);
    g_signal_connect(view_, "decide-policy", G_CALLBACK(&GtkNativeWindow::on_decide_policy), this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(&GtkNativeWindow::on_load_changed), this);
    g_signal_connect(window_, "destroy", G_CALLBACK(&GtkNativeWindow::on_destroy), this);
    g_signal_connect(window_, "delete-event", G_CALLBACK(&GtkNativeWindow::on_delete), this);
    g_signal_connect(view_, "close", G_CALLBACK(&GtkNativeWindow::on_view_close), this);

    webkit_web_view_load_uri(view_, spec.start_uri.c_str());
    // Size states are set before the window is shown, so it need not appear at its normal size
    // first.
    if (s.maximized) gtk_window_maximize(GTK_WINDOW(window_));
    if (s.fullscreen) gtk_window_fullscreen(GTK_WINDOW(window_));
    if (s.visible) gtk_widget_show_all(window_);
    if (s.visible && s.focus) gtk_window_present(GTK_WINDOW(window_));
    gtk_widget_grab_focus(GTK_WIDGET(view_));
}

// Destroys a window that is still open at once, without asking the page. If on_destroy has already
// run, window_ is null and nothing is left to do.
GtkNativeWindow::~GtkNativeWindow() {
    if (window_) {
        // The signals go first: otherwise destroying the widget would call on_destroy, and through
        // it on_destroyed, on an object already being taken apart.
        g_signal_handlers_disconnect_by_data(window_, this);
        if (view_) {
            g_signal_handlers_disconnect_by_data(view_, this);
            platform_.unregister_view(view_);
        }
        gtk_widget_destroy(window_);
    }
}

// Keeps the view on the application's own pages. FALSE leaves the decision to WebKit, which lets
// the navigation go on; TRUE means it was decided here.
gboolean GtkNativeWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                           WebKitPolicyDecisionType type, gpointer self) {
    // Decisions about responses are not navigations and keep WebKit's default handling.
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        return FALSE;
    }
    auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const std::string uri = webkit_uri_request_get_uri(request);
    auto* window = static_cast<GtkNativeWindow*>(self);
    // The blank page that on_view_close loads is not an app address and would be refused below, so
    // the window would never finish closing.
    if (window->leaving_) return FALSE;
    const bool local = uri.rfind("app://localhost/", 0) == 0 || uri == "app://localhost";
    if (local && type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
    // Other addresses (and new windows) never enter the application's view; only what the user
    // clicked is handed on, never a frame or script that navigates by itself.
    webkit_policy_decision_ignore(decision);
    // A local address reaching this point asked for a new window; it is dropped without being
    // passed on.
    if (!local && webkit_navigation_action_is_user_gesture(action) && window->handlers_.on_external_navigation) {
        window->handlers_.on_external_navigation(uri);
    }
    return TRUE;
}

// Has two roles: while the window is closing, it waits for the blank page to finish and then has
// the window destroyed; otherwise it reports the start of each page load.
void GtkNativeWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    auto* window = static_cast<GtkNativeWindow*>(self);
    if (window->leaving_) {
        // Not inside the view's own signal: the window and its view are released from the loop.
        if (event == WEBKIT_LOAD_FINISHED && window->window_)
            g_idle_add(
                [](gpointer widget) -> gboolean {
                    // The idle call holds its own reference, so the widget is still valid memory
                    // if the window object was deleted in the meantime; destroying it a second
                    // time does no harm. Destroying it here leads to on_destroy.
                    gtk_widget_destroy(GTK_WIDGET(widget));
                    g_object_unref(widget);
                    return G_SOURCE_REMOVE;
                },
                g_object_ref(window->window_));
        return;
    }
    if (event == WEBKIT_LOAD_STARTED && window->handlers_.on_page_load_started)
        window->handlers_.on_page_load_started();
}

// TRUE stops GTK from destroying the window itself, so the title bar's close button takes the same
// path as close and the page can refuse.
gboolean GtkNativeWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
    static_cast<GtkNativeWindow*>(self)->close();
    return TRUE;
}

// Destroying the view at once ends its web process before the page has run its leaving handlers
// or handed their storage writes on. So the window is hidden (the page sees visibilitychange) and
// the view leaves the page for a blank one (pagehide, unload), and only once that load is done does
// the window go.
void GtkNativeWindow::on_view_close(WebKitWebView* view, gpointer self) {
    auto* window = static_cast<GtkNativeWindow*>(self);
    // The page can ask to close more than once; only the first request starts the unloading.
    if (!window->window_ || window->leaving_) return;
    // Set before the blank page is loaded, because on_decide_policy and on_load_changed both
    // depend on it to recognise that load.
    window->leaving_ = true;
    gtk_widget_hide(window->window_);
    webkit_web_view_load_uri(view, "about:blank");
}

// Runs when the widget is destroyed, whether by the closing path or by GTK. Unregistering the view
// here makes its late scheme requests end in a 404.
void GtkNativeWindow::on_destroy(GtkWidget*, gpointer self) {
    auto* window = static_cast<GtkNativeWindow*>(self);
    if (window->view_) window->platform_.unregister_view(window->view_);
    // Both pointers are cleared before the callback, because it may delete this object, and the
    // destructor must then find nothing to destroy. For the same reason nothing touches the object
    // after the callback.
    window->window_ = nullptr;
    window->view_ = nullptr;
    if (window->handlers_.on_destroyed) window->handlers_.on_destroyed();
}

}  // namespace tavrin::shell::gtk

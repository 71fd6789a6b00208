// Window `main` on Windows: a Win32 top-level window with a WebView2 web view. The
// application-private scheme is served through the web-resource-request hook.
#include "windows_services.hpp"

#include <shlwapi.h>

#include <deque>

#include "page_leaving.hpp"
#include "tavrin/windowshell/error.hpp"
#include "webview2_com.hpp"
#include "webview2_request.hpp"
#include "webview2_runtime.hpp"
#include "webview2_window.hpp"
#include "window_icon_windows.hpp"

namespace tavrin::shell::windows_desktop {
namespace {

// Opens a Win32 window and fills it with a web view in two asynchronous steps: the constructor
// starts the browser environment, `on_environment` asks for a controller, and `on_controller`
// hooks up the view and loads the start address. Scripts handed over before that are queued and
// run once the view exists. Requests for the application's own origin go to the owner's handler
// and are answered later through a deferral, while other addresses are kept out of the view.
// Closing is staged through `leaving_`: the page is moved to a blank one first, and then the
// window is destroyed. Window messages reach the object through a pointer kept in the window's
// user data.
constexpr const wchar_t* kWindowClass = L"TavrinShellWindow";
constexpr const wchar_t* kBlankPage = L"about:blank";
// A page that hangs while it leaves never keeps the window: it goes after this wait.
constexpr UINT_PTR kLeaveTimer = 1;
// In milliseconds, so five seconds, counted from the moment the window is hidden.
constexpr UINT kLeaveWaitMs = 5000;
// Private to this window class. The dispatch window of the platform uses the same number for its
// own purpose, and the two don't clash because each has its own window procedure.
constexpr UINT kPageLeftMessage = WM_APP + 1;

// Callbacks and window messages work on plain `this`, so the order of teardown matters: the link
// from the window is cut and the controller closed before the members go. `alive_` covers the two
// creation callbacks, which can come after the object is gone.
class WebViewWindow final : public NativeWindow {
public:
    WebViewWindow(const WindowSpec& spec, WindowHandlers handlers, Loader loader)
        : handlers_(std::move(handlers)),
          start_uri_(to_view_uri(spec.start_uri)),
          init_script_(widen(spec.init_script)),
          min_width_(spec.settings.min_width.value_or(0)),
          min_height_(spec.settings.min_height.value_or(0)) {
        register_class();
        const auto& s = spec.settings;
        DWORD style = WS_OVERLAPPEDWINDOW;
        // A window that can't be resized loses its maximize box too, since maximizing would change
        // its size.
        if (!s.resizable) style &= ~static_cast<DWORD>(WS_THICKFRAME | WS_MAXIMIZEBOX);
        if (!s.maximizable) style &= ~static_cast<DWORD>(WS_MAXIMIZEBOX);
        if (!s.minimizable) style &= ~static_cast<DWORD>(WS_MINIMIZEBOX);
        if (!s.decorations) style = WS_POPUP | WS_THICKFRAME;
        DWORD extended = 0;
        if (s.always_on_top) extended |= WS_EX_TOPMOST;
        if (s.skip_taskbar) extended |= WS_EX_TOOLWINDOW;
        // The settings give the size of the page area, while CreateWindowExW wants the outer size.
        // If the frame takes 8 pixels left, right and below and 31 above, 800 by 600 becomes the
        // rectangle -8, -31, 808, 608: an outer size of 816 by 639, with `frame_width_` 16 and
        // `frame_height_` 39.
        RECT frame{0, 0, static_cast<LONG>(s.width), static_cast<LONG>(s.height)};
        AdjustWindowRectEx(&frame, style, FALSE, extended);
        frame_width_ = (frame.right - frame.left) - static_cast<LONG>(s.width);
        frame_height_ = (frame.bottom - frame.top) - static_cast<LONG>(s.height);
        // Passing `this` lets `window_procedure` find the object. Messages already arrive during
        // this call, while `window_` is still null, so the frame sizes have to be set before it.
        window_ = CreateWindowExW(extended, kWindowClass, widen(s.title).c_str(), style, CW_USEDEFAULT, CW_USEDEFAULT,
                                  frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), this);
        if (!window_) throw ShellError("cannot create the window: " + describe_error(GetLastError()));
        if (!s.closable) EnableMenuItem(GetSystemMenu(window_, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
        icon_ = make_icon(spec.icon);
        // WM_SETICON doesn't hand over ownership: the icon must live as long as the window shows
        // it, and the destructor frees it. Without an icon the window keeps the system's default.
        if (icon_) {
            SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_));
            SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
        }
        if (s.visible) {
            // Maximized wins over the focus setting. Otherwise a window that shouldn't take the
            // focus is shown without being activated.
            ShowWindow(window_, s.maximized ? SW_SHOWMAXIMIZED : (s.focus ? SW_SHOWNORMAL : SW_SHOWNOACTIVATE));
            UpdateWindow(window_);
        }
        // A failure to create the folder is not reported here; a failed start of the environment
        // below is what throws.
        std::error_code ignored;
        std::filesystem::create_directories(spec.cache_directory, ignored);
        auto* options = new_environment_options();
        // The result may come after this object is destroyed. The weak pointer is tested before
        // `this` is used, and an expired one ends the callback without touching the object.
        auto* completed = new EnvironmentCompleted(
            [this, alive = std::weak_ptr<int>(alive_)](HRESULT result, wv::ICoreWebView2Environment* environment) {
                return alive.expired() ? S_OK : on_environment(result, environment);
            });
        // The null folder selects the installed runtime, and the cache directory becomes the
        // browser's user data folder. The call only starts the work; the environment arrives
        // through `completed` once the message loop runs.
        const HRESULT started = loader.create(nullptr, spec.cache_directory.wstring().c_str(), options, completed);
        // The creator's own references are dropped on success and failure alike, before the throw
        // below. The runtime holds its own for as long as it needs the objects.
        options->Release();
        completed->Release();
        if (FAILED(started)) {
            throw ShellError("cannot start the WebView2 environment: " + describe_error(static_cast<DWORD>(started)));
        }
    }

    // The controller is closed while its parent window still exists. The user data is cleared
    // before DestroyWindow, so the WM_DESTROY it sends goes to the default procedure and
    // `on_destroyed` is not called for a window its owner is already destroying. The icon goes
    // last, when no window shows it.
    ~WebViewWindow() override {
        if (controller_) controller_->Close();
        if (window_) {
            SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
            DestroyWindow(window_);
        }
        if (icon_) DestroyIcon(icon_);
    }

    // Runs the script at once when there is a view, otherwise queues it in call order for
    // `on_controller` to run. The script's result is dropped: the completion handler is given no
    // function.
    void evaluate_script(const std::string& script) override {
        if (!view_) {
            pending_scripts_.push_back(widen(script));  // the view is still being created
            return;
        }
        auto* done = new ScriptCompleted(nullptr);
        view_->ExecuteScript(widen(script).c_str(), done);
        done->Release();
    }

    // False means there was nothing to do: the window is gone, hidden, minimized or already in
    // front. True means the request was made; Windows decides whether to grant it.
    bool focus() override {
        if (!window_ || !IsWindowVisible(window_) || IsIconic(window_) || GetForegroundWindow() == window_)
            return false;
        SetForegroundWindow(window_);
        return true;
    }

    // `leave_page` uses the controller and the view without checking them, so `leaving_` is told
    // whether there is a view to leave.
    void close() override { leaving_.close(static_cast<bool>(view_)); }

    std::string title() const override {
        if (!window_) return {};
        // One character more than the length, for the terminating null that GetWindowTextW writes.
        // For "Notes" the length is 5, the buffer holds 6, the call returns 5 and the text is cut
        // to 5, which drops the null again.
        std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window_)) + 1, L'\0');
        text.resize(static_cast<std::size_t>(GetWindowTextW(window_, text.data(), static_cast<int>(text.size()))));
        return narrow(text);
    }

    void* system_handle() override { return window_; }

private:
    // The class is registered once per process. The flag stays false after a failure, so the next
    // window tries again.
    static void register_class() {
        static bool registered = false;
        if (registered) return;
        WNDCLASSEXW window_class{};
        window_class.cbSize = sizeof window_class;
        window_class.lpfnWndProc = &WebViewWindow::window_procedure;
        window_class.hInstance = GetModuleHandleW(nullptr);
        window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        // Win32 takes a system colour in place of a brush when its index is raised by one, which
        // keeps index 0 apart from a null brush.
        window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        window_class.lpszClassName = kWindowClass;
        registered = RegisterClassExW(&window_class) != 0;
    }

    // Second step of the start. `window_` is null once WM_DESTROY has run, so a window closed in
    // the meantime asks for no controller.
    HRESULT on_environment(HRESULT result, wv::ICoreWebView2Environment* environment) {
        if (FAILED(result) || !environment || !window_) return S_OK;
        // The callback's pointer is only borrowed, so a reference is added before `environment_`
        // takes it over.
        environment->AddRef();
        environment_.reset(environment);
        auto* completed = new ControllerCompleted(
            [this, alive = std::weak_ptr<int>(alive_)](HRESULT status, wv::ICoreWebView2Controller* controller) {
                if (alive.expired()) {
                    // Nobody else would own this controller, so it is closed here instead of being
                    // left running without a window.
                    if (controller) controller->Close();  // the window went while the view was made
                    return S_OK;
                }
                return on_controller(status, controller);
            });
        environment_->CreateCoreWebView2Controller(window_, completed);
        completed->Release();
        return S_OK;
    }

    // Last step of the start. Settings, size, scripts and event handlers are all put in place
    // before the first navigation, so the start page already meets them.
    HRESULT on_controller(HRESULT result, wv::ICoreWebView2Controller* controller) {
        if (FAILED(result) || !controller || !window_) return S_OK;
        controller->AddRef();
        controller_.reset(controller);
        if (FAILED(controller_->get_CoreWebView2(view_.out())) || !view_) return S_OK;

        ComRef<wv::ICoreWebView2Settings> settings;
        if (SUCCEEDED(view_->get_Settings(settings.out())) && settings) {
            settings->put_AreDevToolsEnabled(FALSE);
            settings->put_IsZoomControlEnabled(FALSE);
            settings->put_AreHostObjectsAllowed(FALSE);
            settings->put_IsWebMessageEnabled(FALSE);
            settings->put_IsStatusBarEnabled(FALSE);
        }
        // WM_SIZE messages that came before the controller existed changed nothing, so the view
        // gets its first size here.
        resize();

        auto* script_added = new AddScriptCompleted(nullptr);
        view_->AddScriptToExecuteOnDocumentCreated(init_script_.c_str(), script_added);
        script_added->Release();

        // WebResourceRequested is raised only for addresses that match a filter; without this one
        // `on_request` would not be called.
        view_->AddWebResourceRequestedFilter((std::wstring(kViewOrigin) + L"/*").c_str(), wv::kAllResources);
        auto* requested =
            new ResourceRequested([this](wv::ICoreWebView2*, wv::ICoreWebView2WebResourceRequestedEventArgs* args) {
                return on_request(args);
            });
        // The one token is overwritten by each registration below. That is enough because no
        // handler is removed again; they stay for the life of the view.
        wv::EventToken token{};
        view_->add_WebResourceRequested(requested, &token);
        requested->Release();

        auto* starting =
            new NavigationStarting([this](wv::ICoreWebView2*, wv::ICoreWebView2NavigationStartingEventArgs* args) {
                return on_navigation(args);
            });
        view_->add_NavigationStarting(starting, &token);
        starting->Release();
        auto* frame_starting =
            new NavigationStarting([](wv::ICoreWebView2*, wv::ICoreWebView2NavigationStartingEventArgs* args) {
                // Frames stay inside the application's own origin.
                CoString uri;
                if (SUCCEEDED(args->get_Uri(&uri.text)) && !is_app_view_uri(uri.value())) { args->put_Cancel(TRUE); }
                return S_OK;
            });
        view_->add_FrameNavigationStarting(frame_starting, &token);
        frame_starting->Release();

        auto* new_window =
            new NewWindowRequested([this](wv::ICoreWebView2*, wv::ICoreWebView2NewWindowRequestedEventArgs* args) {
                // No second window: a user's link leaves for the system's handler, the rest is dropped.
                args->put_Handled(TRUE);
                CoString uri;
                // Starts as false, so a failed query counts as not started by the user and nothing
                // is opened.
                BOOL user = FALSE;
                args->get_IsUserInitiated(&user);
                if (user && SUCCEEDED(args->get_Uri(&uri.text)) && handlers_.on_external_navigation) {
                    handlers_.on_external_navigation(to_shell_uri(uri.value()));
                }
                return S_OK;
            });
        view_->add_NewWindowRequested(new_window, &token);
        new_window->Release();

        // Once the window is leaving, completion counts only when the view's address is the blank
        // page. The end of an earlier navigation of the old page therefore doesn't destroy the
        // window too soon.
        auto* completed =
            new NavigationCompleted([this](wv::ICoreWebView2* sender, wv::ICoreWebView2NavigationCompletedEventArgs*) {
                CoString source;
                // The window goes from the loop, not inside the view's own event.
                if (leaving_.leaving() && window_ && SUCCEEDED(sender->get_Source(&source.text)) &&
                    source.value() == kBlankPage) {
                    PostMessageW(window_, kPageLeftMessage, 0, 0);
                }
                return S_OK;
            });
        view_->add_NavigationCompleted(completed, &token);
        completed->Release();

        view_->Navigate(start_uri_.c_str());
        // The queue is run front to back, in the order of the calls. `view_` is set by now, so
        // `evaluate_script` runs each one directly and doesn't add to the queue while it is being
        // walked.
        for (const auto& script : pending_scripts_) evaluate_script(narrow(script));
        pending_scripts_.clear();
        return S_OK;
    }

    // The page sees visibilitychange (hidden) first, then pagehide and unload as the view leaves it
    // for a blank one; see PageLeaving.
    void leave_page() {
        controller_->put_IsVisible(FALSE);
        // The user sees the window go at once, while the page still has its time to finish in the
        // background.
        ShowWindow(window_, SW_HIDE);
        // Started before the navigation, so the wait ends even if the blank page never finishes
        // loading.
        SetTimer(window_, kLeaveTimer, kLeaveWaitMs, nullptr);
        // If the navigation can't even start, no completion event will come, so the message that
        // event would have posted is posted here.
        if (FAILED(view_->Navigate(kBlankPage))) PostMessageW(window_, kPageLeftMessage, 0, 0);
    }

    // Decides over each top-level navigation. While leaving, only the blank page passes. Otherwise
    // an address of the application passes and is reported as a page load, and any other is
    // cancelled and, if the user started it, handed to the owner in the shell's form.
    HRESULT on_navigation(wv::ICoreWebView2NavigationStartingEventArgs* args) {
        CoString uri;
        if (FAILED(args->get_Uri(&uri.text))) return S_OK;
        const std::wstring target = uri.value();
        if (leaving_.leaving()) {
            // Only the blank page the view leaves for; a leaving page opens nothing.
            if (target != kBlankPage) args->put_Cancel(TRUE);
            return S_OK;
        }
        if (is_app_view_uri(target)) {
            if (handlers_.on_page_load_started) handlers_.on_page_load_started();
            return S_OK;
        }
        // Other addresses never enter the application's view; only what the user started leaves.
        args->put_Cancel(TRUE);
        BOOL user = FALSE;
        args->get_IsUserInitiated(&user);
        if (user && handlers_.on_external_navigation) handlers_.on_external_navigation(to_shell_uri(target));
        return S_OK;
    }

    // Copies the request into a plain `SchemeRequest`, then takes a deferral so that the answer
    // can be given after this function has returned. The responder carries what it needs to answer
    // and doesn't use this object.
    HRESULT on_request(wv::ICoreWebView2WebResourceRequestedEventArgs* args) {
        ComRef<wv::ICoreWebView2WebResourceRequest> request;
        if (FAILED(args->get_Request(request.out())) || !request) return S_OK;
        SchemeRequest parsed;
        CoString uri;
        CoString method;
        request->get_Uri(&uri.text);
        request->get_Method(&method.text);
        parsed.uri = to_shell_uri(uri.value());
        // A request that reports no method is treated as a GET.
        parsed.method = method.text ? narrow(method.value()) : "GET";
        ComRef<wv::ICoreWebView2HttpRequestHeaders> headers;
        if (SUCCEEDED(request->get_Headers(headers.out()))) parsed.headers = read_headers(headers.ptr);
        ComRef<IStream> content;
        if (SUCCEEDED(request->get_Content(content.out())) && content) {
            parsed.body = read_stream(content.ptr, parsed.body_error);
        }
        CoString source;
        // The address of the view's top-level page, also when the request comes from a frame
        // inside it.
        if (view_ && SUCCEEDED(view_->get_Source(&source.text))) parsed.page_uri = to_shell_uri(source.value());

        // Answered later on the main thread: the request waits on a deferral until then.
        ComRef<wv::ICoreWebView2Deferral> deferral;
        if (FAILED(args->GetDeferral(deferral.out())) || !deferral) return S_OK;
        // The pair below holds plain pointers, so it needs a reference of its own to the event;
        // the responder releases it.
        args->AddRef();
        auto pending =
            std::make_shared<std::pair<wv::ICoreWebView2WebResourceRequestedEventArgs*, wv::ICoreWebView2Deferral*>>(
                args, deferral.ptr);
        // The deferral's reference now belongs to the pair. Clearing the pointer stops `deferral`
        // from releasing it when this function ends.
        deferral.ptr = nullptr;
        // The environment outlives this window if the answer comes after it closed.
        wv::ICoreWebView2Environment* environment = environment_.ptr;
        if (environment) environment->AddRef();
        // The responder can be copied, and the copies share one `pending` pair. The first answer
        // empties the pair and releases the references.
        SchemeResponder respond = [pending, environment](SchemeResponse response) {
            auto [event, wait] = *pending;
            // A second answer stops here, before it can reach the environment, whose reference is
            // already given back.
            if (!event) return;
            *pending = {nullptr, nullptr};
            // The runtime takes the headers as one text with a line for each, such as
            // "Content-Type: text/plain" followed by a carriage return and a line feed.
            std::wstring header_text;
            for (const auto& [name, value] : response.headers)
                header_text += widen(name) + L": " + widen(value) + L"\r\n";
            // The stream copies the bytes, so it doesn't depend on `response`, which goes when
            // this call ends. An empty body gives an empty stream.
            IStream* body = SHCreateMemStream(response.body.empty() ? nullptr : response.body.data(),
                                              static_cast<UINT>(response.body.size()));
            ComRef<wv::ICoreWebView2WebResourceResponse> answer;
            if (environment &&
                SUCCEEDED(environment->CreateWebResourceResponse(body, response.status, widen(response.reason).c_str(),
                                                                 header_text.c_str(), answer.out()))) {
                event->put_Response(answer.ptr);
            }
            if (body) body->Release();
            if (environment) environment->Release();
            // Completing the deferral hands the request back, so the response has to be set
            // before. It is also done when no response could be made, since the request would
            // otherwise wait without end.
            wait->Complete();
            wait->Release();
            event->Release();
        };
        if (handlers_.on_scheme_request) {
            handlers_.on_scheme_request(std::move(parsed), std::move(respond));
        } else {
            // Without a handler the answer goes through the same responder, so the deferral is
            // completed and the references are released here too.
            respond({404, "Not Found", {{"Content-Type", "text/plain"}}, {}});
        }
        return S_OK;
    }

    // Fits the view to the window's client area. It does nothing until the controller exists,
    // which covers the WM_SIZE sent while the window is being created.
    void resize() {
        if (!controller_ || !window_) return;
        RECT bounds{};
        GetClientRect(window_, &bounds);
        controller_->put_Bounds(bounds);
    }

    static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
        // WM_NCCREATE brings the pointer given to CreateWindowExW. Storing it here lets the later
        // messages of the creation reach the object already.
        if (message == WM_NCCREATE) {
            const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        auto* self = reinterpret_cast<WebViewWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        // There is no object before WM_NCCREATE, when WM_GETMINMAXINFO can already arrive, nor
        // after the destructor or WM_DESTROY has cleared the pointer.
        if (!self) return DefWindowProcW(window, message, wparam, lparam);
        switch (message) {
            case WM_SIZE:
                self->resize();
                return 0;
            case WM_GETMINMAXINFO: {
                auto* limits = reinterpret_cast<MINMAXINFO*>(lparam);
                // The limit applies to the outer size, so the frame is added: a minimum width of
                // 400 with a frame of 16 gives 416. Zero means no minimum was set and keeps the
                // system's limit.
                if (self->min_width_)
                    limits->ptMinTrackSize.x = static_cast<LONG>(self->min_width_) + self->frame_width_;
                if (self->min_height_)
                    limits->ptMinTrackSize.y = static_cast<LONG>(self->min_height_) + self->frame_height_;
                return 0;
            }
            case WM_SETFOCUS:
                // The focus lands on the outer window; it is passed on so that the keyboard
                // reaches the page.
                if (self->controller_) self->controller_->MoveFocus(wv::kProgrammatic);
                return 0;
            case WM_CLOSE:
                // The default procedure would destroy the window right away. Here the owner
                // decides, and without a handler the window closes by way of the page's leaving.
                if (self->handlers_.on_close_requested) self->handlers_.on_close_requested();
                else self->close();
                return 0;
            case WM_TIMER:
                if (wparam != kLeaveTimer) return DefWindowProcW(window, message, wparam, lparam);
                // The wait is over, so the page counts as gone whether or not it finished.
                self->leaving_.left();
                return 0;
            case kPageLeftMessage:
                self->leaving_.left();
                return 0;
            case WM_DESTROY: {
                // Cleared first, so that `title`, `resize` and creation callbacks still under way
                // see that there is no window. `on_destroyed` comes last, when the controller is
                // closed and messages no longer reach the object.
                self->window_ = nullptr;
                if (self->controller_) self->controller_->Close();
                SetWindowLongPtrW(window, GWLP_USERDATA, 0);
                if (self->handlers_.on_destroyed) self->handlers_.on_destroyed();
                return 0;
            }
            default:
                return DefWindowProcW(window, message, wparam, lparam);
        }
    }

    WindowHandlers handlers_;
    std::wstring start_uri_;
    std::wstring init_script_;
    unsigned min_width_;
    unsigned min_height_;
    LONG frame_width_ = 0;
    LONG frame_height_ = 0;
    HWND window_ = nullptr;
    HICON icon_ = nullptr;
    // Members are released in reverse order: the view, then its controller, then the environment
    // they came from.
    ComRef<wv::ICoreWebView2Environment> environment_;
    ComRef<wv::ICoreWebView2Controller> controller_;
    ComRef<wv::ICoreWebView2> view_;
    std::deque<std::wstring> pending_scripts_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // expires with the window
    // The first function starts the page's leaving, the second ends the window. The second checks
    // `window_`, as the window may have been destroyed in another way by then.
    PageLeaving leaving_{[this] { leave_page(); },
                         [this] {
                             if (window_) DestroyWindow(window_);
                         }};
};

}  // namespace

// Shows the dialog and throws when no runtime is found. On success the native window exists on
// return, but its view is still being created and needs the message loop to arrive.
std::unique_ptr<NativeWindow> create_webview_window(const WindowSpec& spec, WindowHandlers handlers) {
    auto loader = load_webview2();
    if (!loader) {
        show_runtime_missing();
        throw ShellError("the WebView2 Runtime is missing");
    }
    return std::make_unique<WebViewWindow>(spec, std::move(handlers), *loader);
}

}  // namespace tavrin::shell::windows_desktop

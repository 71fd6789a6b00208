// One instance per session: a named mutex owned by the first start, and a hand-over window of a
// class and title named after the identifier. A later start finds that window and sends its
// data with WM_COPYDATA; SendMessageW returns once the running instance has handled it.
#include "tavrin/windowshell/error.hpp"
#include "windows_services.hpp"

namespace tavrin::shell::windows_desktop {
namespace {

// Lets one process own an identifier and take in data from later ones. claim() must come first, as
// it builds the names the other methods use: the winner keeps the mutex and opens the window,
// while a later process gets Claim::Running and can call hand_over(). That message reaches
// window_procedure in the first process, which finds its object through the window's user data and
// calls the callback set by listen(). release() must run on the thread that called claim(), since
// DestroyWindow and ReleaseMutex fail on another.
class MutexInstanceLock final : public InstanceLock {
public:
    ~MutexInstanceLock() override { release(); }

    Claim claim(const std::string& identifier) override {
        class_name_ = widen(identifier + "-sic");
        title_ = widen(identifier + "-siw");
        HANDLE mutex = CreateMutexW(nullptr, TRUE, widen(identifier + "-sim").c_str());
        // Read at once, before another call can overwrite it. An existing mutex still yields a
        // valid handle, so only this code tells a first start from a later one.
        const DWORD error = GetLastError();
        if (!mutex) throw ShellError("cannot create the single-instance mutex: " + describe_error(error));
        if (error == ERROR_ALREADY_EXISTS) {
            // mutex_ stays null here, so release() does not give up a mutex that this process does
            // not own.
            CloseHandle(mutex);
            return Claim::Running;
        }
        mutex_ = mutex;
        create_window();
        return Claim::First;
    }

    // The callback runs inside window_procedure; data that arrives before it is set is dropped.
    void listen(std::function<void(std::string)> on_hand_over) override { on_hand_over_ = std::move(on_hand_over); }

    bool hand_over(std::string_view data) override {
        HWND window = FindWindowW(class_name_.c_str(), title_.c_str());
        if (!window) return false;
        std::string payload(data);
        // The terminator is sent and counted: "abc" goes out with cbData 4.
        payload.push_back('\0');
        COPYDATASTRUCT message{};
        message.dwData = kHandOverMark;
        message.cbData = static_cast<DWORD>(payload.size());
        message.lpData = payload.data();
        SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&message));
        return true;
    }

    void release() override {
        // Window before class, because a class with a live window cannot be unregistered. Each
        // handle and flag is cleared, so the destructor's call after an earlier release() does
        // nothing.
        if (window_) DestroyWindow(window_);
        window_ = nullptr;
        if (class_registered_) UnregisterClassW(class_name_.c_str(), GetModuleHandleW(nullptr));
        class_registered_ = false;
        if (mutex_) {
            ReleaseMutex(mutex_);
            CloseHandle(mutex_);
        }
        mutex_ = nullptr;
    }

private:
    void create_window() {
        HINSTANCE instance = GetModuleHandleW(nullptr);
        WNDCLASSEXW window_class{};
        window_class.cbSize = sizeof window_class;
        window_class.lpfnWndProc = &MutexInstanceLock::window_procedure;
        window_class.hInstance = instance;
        window_class.lpszClassName = class_name_.c_str();
        if (!RegisterClassExW(&window_class)) {
            throw ShellError("cannot register the hand-over window class: " + describe_error(GetLastError()));
        }
        // Set before the window is made, so that release() still unregisters the class if creation
        // throws.
        class_registered_ = true;
        window_ = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_NOACTIVATE,
                                  class_name_.c_str(), title_.c_str(), 0, 0, 0, 0, 0, nullptr, nullptr, instance, this);
        if (!window_) throw ShellError("cannot create the hand-over window: " + describe_error(GetLastError()));
        // No size and layered: "visible" shows nothing and gets no taskbar button.
        SetWindowLongPtrW(window_, GWL_STYLE, static_cast<LONG_PTR>(WS_POPUP | WS_VISIBLE));
    }

    static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
        if (message == WM_NCCREATE) {
            const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
            // lpCreateParams is the `this` given to CreateWindowExW; the static procedure has no
            // other way to its object.
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        } else if (message == WM_NCDESTROY) {
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        } else if (message == WM_COPYDATA) {
            auto* lock = reinterpret_cast<MutexInstanceLock*>(GetWindowLongPtrW(window, GWLP_USERDATA));
            const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
            if (lock && data && data->dwData == kHandOverMark && lock->on_hand_over_) {
                lock->on_hand_over_(hand_over_text(data->lpData, data->cbData));
            }
            return TRUE;
        }
        return DefWindowProcW(window, message, wparam, lparam);
    }

    std::wstring class_name_;
    std::wstring title_;
    HANDLE mutex_ = nullptr;
    HWND window_ = nullptr;
    bool class_registered_ = false;
    std::function<void(std::string)> on_hand_over_;
};

}  // namespace

std::unique_ptr<InstanceLock> make_instance_lock() { return std::make_unique<MutexInstanceLock>(); }

}  // namespace tavrin::shell::windows_desktop

#pragma once
// Windows with a WebView2 web view each, and the Win32 platform that can be given another kind
// of window (a test's window without a web view).
#include <functional>
#include <memory>
#include <string_view>

#include "tavrin/windowshell/platform.hpp"

namespace tavrin::shell::windows_desktop {

// Whether a web view address lies in the application's own origin "http://app.localhost", the
// whole origin compared: "http://app.localhost.example/" or "http://app.localhost:8080/" do not.
bool is_app_view_uri(std::wstring_view uri);

std::unique_ptr<NativeWindow> create_webview_window(const WindowSpec& spec, WindowHandlers handlers);

using WindowFactory = std::function<std::unique_ptr<NativeWindow>(const WindowSpec&, WindowHandlers)>;
// The Win32 platform; its windows come from `windows`.
std::unique_ptr<Platform> make_win32_platform(WindowFactory windows);

}  // namespace tavrin::shell::windows_desktop

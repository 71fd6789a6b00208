#pragma once
// Windows with a WebView2 web view each, and the Win32 platform that can be given another kind
// of window (a test's window without a web view).
#include <functional>
#include <memory>

#include "tavrin/windowshell/platform.hpp"

namespace tavrin::shell::windows_desktop {

std::unique_ptr<NativeWindow> create_webview_window(const WindowSpec& spec, WindowHandlers handlers);

using WindowFactory = std::function<std::unique_ptr<NativeWindow>(const WindowSpec&, WindowHandlers)>;
// The Win32 platform; its windows come from `windows`.
std::unique_ptr<Platform> make_win32_platform(WindowFactory windows);

}  // namespace tavrin::shell::windows_desktop

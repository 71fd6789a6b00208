#include "webview2_window.hpp"

#include "tavrin/windowshell/error.hpp"

namespace tavrin::shell::windows_desktop {
std::unique_ptr<NativeWindow> create_webview_window(const WindowSpec&, WindowHandlers) {
    throw ShellError("the WebView2 window is not part of this build yet");
}
}  // namespace tavrin::shell::windows_desktop

#pragma once
// The WebView2 runtime: its loader, the dialog shown when it is missing, and the options its
// environment starts with.
#include <optional>

#include "webview2_interfaces.hpp"

namespace tavrin::shell::windows_desktop {

struct Loader {
    HMODULE module = nullptr;
    webview2::CreateEnvironmentWithOptions create = nullptr;
    webview2::GetAvailableBrowserVersionString version = nullptr;
};

// The loader DLL beside the program, and an installed runtime.
std::optional<Loader> load_webview2();

// Says the runtime is missing and links to its download page.
void show_runtime_missing();

// The browser arguments and the user's interface language; the caller holds one reference.
webview2::ICoreWebView2EnvironmentOptions* new_environment_options();

}  // namespace tavrin::shell::windows_desktop

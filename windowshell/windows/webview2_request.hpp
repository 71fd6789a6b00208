#pragma once
// The app scheme at the WebView2 boundary. WebView2 knows only http(s) there, so the page's
// origin "http://app.localhost" stands for "app://localhost"; addresses and headers are translated
// here so the shell sees the same ones as on Linux.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "webview2_interfaces.hpp"

namespace tavrin::shell::windows_desktop {

inline constexpr std::string_view kShellOrigin = "app://localhost";
inline constexpr std::wstring_view kViewOrigin = L"http://app.localhost";

// "app://localhost/x" <-> "http://app.localhost/x"; other addresses unchanged.
std::wstring to_view_uri(std::string_view uri);
std::string to_shell_uri(std::wstring_view uri);

// The whole body up to the request limit; empty with `error` set when it cannot be read or is larger.
std::vector<std::uint8_t> read_stream(IStream* stream, std::optional<std::string>& error);

// The headers with lower-case names; the page's origin as the shell knows it.
std::map<std::string, std::string> read_headers(webview2::ICoreWebView2HttpRequestHeaders* headers);

}  // namespace tavrin::shell::windows_desktop

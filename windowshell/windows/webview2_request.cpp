/*
 * Translates a web request between WebView2 and the shell: addresses swap one origin for the
 * other, and headers and body are copied out of COM objects into standard containers. A body that
 * fails sets an error, while headers that fail simply end the list early.
 */
#include "webview2_request.hpp"

#include "tavrin/windowshell/platform.hpp"
#include "webview2_com.hpp"
#include "webview2_window.hpp"
#include "windows_services.hpp"

namespace tavrin::shell::windows_desktop {

std::wstring to_view_uri(std::string_view uri) {
    if (uri.starts_with(kShellOrigin)) return std::wstring(kViewOrigin) + widen(uri.substr(kShellOrigin.size()));
    return widen(uri);
}
std::string to_shell_uri(std::wstring_view uri) {
    if (is_app_view_uri(uri)) return std::string(kShellOrigin) + narrow(uri.substr(kViewOrigin.size()));
    return narrow(uri);
}

std::vector<std::uint8_t> read_stream(IStream* stream, std::optional<std::string>& error) {
    std::vector<std::uint8_t> body;
    if (!stream) return body;
    std::uint8_t buffer[64 * 1024];
    for (;;) {
        ULONG read = 0;
        const HRESULT result = stream->Read(buffer, sizeof buffer, &read);
        if (FAILED(result)) {
            error = "the request body could not be read: " + describe_error(static_cast<DWORD>(result));
            return {};
        }
        if (read == 0) return body;
        // Checked before appending, so the body never outgrows the limit; exactly the limit still
        // passes.
        if (body.size() + read > kMaxRequestBody) {
            error = "the request body is larger than " + std::to_string(kMaxRequestBody / (1024 * 1024)) + " MiB";
            return {};
        }
        body.insert(body.end(), buffer, buffer + read);
        // S_FALSE marks a short read at the end of the stream, so its bytes are appended first.
        if (result == S_FALSE) return body;
    }
}

std::map<std::string, std::string> read_headers(wv::ICoreWebView2HttpRequestHeaders* headers) {
    std::map<std::string, std::string> out;
    ComRef<wv::ICoreWebView2HttpHeadersCollectionIterator> iterator;
    if (!headers || FAILED(headers->GetIterator(iterator.out())) || !iterator) return out;
    BOOL has = FALSE;
    while (SUCCEEDED(iterator->get_HasCurrentHeader(&has)) && has) {
        CoString name;
        CoString value;
        if (SUCCEEDED(iterator->GetCurrentHeader(&name.text, &value.text))) {
            std::string key = narrow(name.value());
            for (char& c : key)
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            std::string text = narrow(value.value());
            // The page's origin as the shell knows it.
            if (key == "origin" && text == narrow(kViewOrigin)) text = std::string(kShellOrigin);
            // A repeated name keeps the last value.
            out[key] = text;
        }
        BOOL next = FALSE;
        if (FAILED(iterator->MoveNext(&next)) || !next) break;
    }
    return out;
}

bool is_app_view_uri(std::wstring_view uri) {
    return uri.starts_with(kViewOrigin) &&
           (uri.size() == kViewOrigin.size() ||
            std::wstring_view(L"/?#").find(uri[kViewOrigin.size()]) != std::wstring_view::npos);
}

}  // namespace tavrin::shell::windows_desktop

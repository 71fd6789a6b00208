// HTTP(S) GET through WinHTTP. Each transfer runs on a thread of its own; every handler is
// called on the main thread. Redirects are followed here, so each target can be checked first.
#include "windows_services.hpp"

#include <winhttp.h>

#include <atomic>
#include <future>
#include <thread>

namespace tavrin::shell::windows_desktop {
namespace {

// Performs GET requests on a detached thread each and hands every result to the caller's handlers
// through a post function that runs closures on the main thread. A shared transfer object joins
// the two sides: the worker and the closures it has posted keep it alive, and its stop flag is how
// a handler on the main thread tells the worker to quit. The worker resolves redirects itself,
// then posts the final response, the body in pieces, and last of all the outcome. Handlers see
// these in that order as long as the post function keeps the order of its closures.
constexpr int kMaxRedirects = 10;

// Closes a WinHTTP handle when it goes out of scope. Copying is disabled because two owners would
// close the same handle twice, and a null handle from a failed call is left alone.
struct InternetHandle {
    HINTERNET handle = nullptr;
    explicit InternetHandle(HINTERNET h) : handle(h) {}
    InternetHandle(const InternetHandle&) = delete;
    InternetHandle& operator=(const InternetHandle&) = delete;
    ~InternetHandle() {
        if (handle) WinHttpCloseHandle(handle);
    }
};

using Post = std::function<void(std::function<void()>)>;

// Everything one request needs after get has returned. The handlers run on the main thread, while
// the stop flag is set there and read by the worker, hence the atomic.
struct Transfer {
    std::string url;
    HttpHandlers handlers;
    Post post;
    std::atomic<bool> stopped{false};
};

std::string winhttp_error(DWORD code) {
    // WinHTTP's own codes (12001…) have their texts in winhttp.dll.
    wchar_t* buffer = nullptr;
    // Windows allocates the buffer here, so it must be released with LocalFree after the text has
    // been copied out. The trailing line break of system messages is trimmed, and a code without a
    // text still gives a message such as "network error (os error 12002)".
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_FROM_SYSTEM |
                           FORMAT_MESSAGE_IGNORE_INSERTS,
                       GetModuleHandleW(L"winhttp.dll"), code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = length ? std::wstring(buffer, length) : L"";
    if (buffer) LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) text.pop_back();
    return (text.empty() ? std::string("network error") : narrow(text)) + " (os error " + std::to_string(code) + ")";
}

// Reads a text header in two calls: the first fails on purpose to learn the size in bytes, the
// second fills the string. A header that is absent gives nullopt.
std::optional<std::wstring> header(HINTERNET request, DWORD query) {
    DWORD size = 0;
    WinHttpQueryHeaders(request, query, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &size, WINHTTP_NO_HEADER_INDEX);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return std::nullopt;
    std::wstring value(size / sizeof(wchar_t), L'\0');
    if (!WinHttpQueryHeaders(request, query, WINHTTP_HEADER_NAME_BY_INDEX, value.data(), &size,
                             WINHTTP_NO_HEADER_INDEX)) {
        return std::nullopt;
    }
    // The first size includes the closing null and the second does not. For "/x" that is 6 bytes,
    // then 4, so the string shrinks from 3 characters to 2.
    value.resize(size / sizeof(wchar_t));
    return value;
}

// "/x" against "https://host:1/a/b" -> "https://host:1/x"; an absolute address stays.
std::string resolve_location(const std::string& base, const std::string& location) {
    if (location.find("://") != std::string::npos) return location;
    const auto scheme_end = base.find("://");
    if (scheme_end == std::string::npos) return location;
    // Starts after "://", otherwise the slashes of the scheme would be taken for the start of the
    // path.
    const auto path_start = base.find('/', scheme_end + 3);
    const std::string origin = path_start == std::string::npos ? base : base.substr(0, path_start);
    if (!location.empty() && location.front() == '/') return origin + location;
    const std::string path = path_start == std::string::npos ? "/" : base.substr(path_start);
    return origin + path.substr(0, path.rfind('/') + 1) + location;
}

// Runs on the transfer's thread; the result is the error text, if any.
std::optional<std::string> fetch(const std::shared_ptr<Transfer>& transfer) {
    InternetHandle session(WinHttpOpen(L"Tavrin AI", WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                                       WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session.handle) {
        // Systems before Windows 8.1 know only the default proxy setting.
        session.handle = WinHttpOpen(L"Tavrin AI", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                                     WINHTTP_NO_PROXY_BYPASS, 0);
    }
    if (!session.handle) return winhttp_error(GetLastError());
    std::string url = transfer->url;
    // One round per address. Each round closes its own connection and request when it ends, while
    // the session is kept for the next. The loop is left through a return.
    for (int redirects = 0;; ++redirects) {
        // The parsed parts below point into this string, so it must stay alive and unchanged while
        // they are used.
        std::wstring wide = widen(url);
        URL_COMPONENTS parts{};
        parts.dwStructSize = sizeof parts;
        // A null pointer with a nonzero length asks for a pointer into the address instead of a
        // copy. These pieces are not null-terminated, which is why they are turned into strings
        // using their lengths.
        parts.dwHostNameLength = static_cast<DWORD>(-1);
        parts.dwUrlPathLength = static_cast<DWORD>(-1);
        parts.dwExtraInfoLength = static_cast<DWORD>(-1);
        if (!WinHttpCrackUrl(wide.c_str(), 0, 0, &parts)) return "invalid address: " + url;
        if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) {
            return "unsupported scheme: " + url;
        }
        const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
        std::wstring target(parts.lpszUrlPath, parts.dwUrlPathLength);
        target.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
        if (target.empty()) target = L"/";

        InternetHandle connection(WinHttpConnect(session.handle, host.c_str(), parts.nPort, 0));
        if (!connection.handle) return winhttp_error(GetLastError());
        InternetHandle request(WinHttpOpenRequest(connection.handle, L"GET", target.c_str(), nullptr,
                                                  WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                                  parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0));
        if (!request.handle) return winhttp_error(GetLastError());
        // Keeps WinHTTP from following redirects on its own, which would skip the may_follow
        // check.
        DWORD never = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
        WinHttpSetOption(request.handle, WINHTTP_OPTION_REDIRECT_POLICY, &never, sizeof never);
        if (!WinHttpSendRequest(request.handle, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
            !WinHttpReceiveResponse(request.handle, nullptr)) {
            return winhttp_error(GetLastError());
        }
        DWORD status = 0;
        DWORD size = sizeof status;
        WinHttpQueryHeaders(request.handle, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                            WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX);
        // 304 is in this range but is no redirect. A redirect status without a Location header
        // also falls through and is reported as an ordinary response.
        if (status >= 300 && status < 400 && status != 304) {
            const auto location = header(request.handle, WINHTTP_QUERY_LOCATION);
            if (location) {
                // The count starts at 0, so ten redirects are followed and the eleventh ends the
                // transfer.
                if (redirects >= kMaxRedirects) return "too many redirects";
                const std::string next = resolve_location(url, narrow(*location));
                if (transfer->handlers.may_follow) {
                    // The check belongs to the main thread like every other handler.
                    auto decision = std::make_shared<std::promise<bool>>();
                    auto answer = decision->get_future();
                    transfer->post(
                        [transfer, decision, next] { decision->set_value(transfer->handlers.may_follow(next)); });
                    // The worker blocks here until the main thread has run the closure, so the
                    // main thread must not wait for this transfer meanwhile.
                    if (!answer.get()) return "redirect to " + next + " refused";
                }
                url = next;
                continue;
            }
        }
        // Stays empty when the header is missing, is no number or does not fit, so the receiver
        // has to cope with an unknown length.
        std::optional<std::uint64_t> length;
        if (const auto text = header(request.handle, WINHTTP_QUERY_CONTENT_LENGTH)) {
            try {
                length = std::stoull(narrow(*text));
            } catch (const std::exception&) {}
        }
        // Reports the final response; the redirects before it stay invisible. An error status such
        // as 500 is no failure here: its body is delivered like any other.
        transfer->post([transfer, status, length] {
            if (transfer->handlers.on_response) transfer->handlers.on_response(static_cast<int>(status), length);
        });
        for (;;) {
            if (transfer->stopped) return "cancelled";
            // A new buffer for each read, since the last one was moved into a closure that may not
            // have run yet.
            std::vector<std::uint8_t> piece(64 * 1024);
            DWORD read = 0;
            if (!WinHttpReadData(request.handle, piece.data(), static_cast<DWORD>(piece.size()), &read)) {
                return winhttp_error(GetLastError());
            }
            // A successful read of zero bytes marks the end of the body, and the empty result
            // means success.
            if (read == 0) return std::nullopt;
            piece.resize(read);
            transfer->post([transfer, piece = std::move(piece)] {
                // Pieces may already be queued when the handler asks to stop; these are dropped,
                // so it gets no more data after returning false.
                if (transfer->stopped) return;
                // The worker notices the flag before its next read, so a read already under way
                // finishes first.
                if (transfer->handlers.on_piece && !transfer->handlers.on_piece(piece)) transfer->stopped = true;
            });
        }
    }
}

class WinHttpClient final : public HttpClient {
public:
    explicit WinHttpClient(Post post) : post_(std::move(post)) {}

    // Returns at once. Failures, even an address that cannot be parsed, arrive through on_done.
    void get(const std::string& url, HttpHandlers handlers) override {
        auto transfer = std::make_shared<Transfer>();
        transfer->url = url;
        transfer->handlers = std::move(handlers);
        transfer->post = post_;
        // The thread captures the transfer and not the client, so it never touches the client
        // object and needs no join.
        std::thread([transfer] {
            auto error = fetch(transfer);
            transfer->post([transfer, error = std::move(error)] {
                // A body the handler stopped ends as "cancelled", whatever the network did after.
                auto result = transfer->stopped ? std::optional<std::string>("cancelled") : error;
                if (transfer->handlers.on_done) transfer->handlers.on_done(std::move(result));
            });
        }).detach();
    }

private:
    Post post_;
};

}  // namespace

std::unique_ptr<HttpClient> make_http_client(Post post) { return std::make_unique<WinHttpClient>(std::move(post)); }

}  // namespace tavrin::shell::windows_desktop

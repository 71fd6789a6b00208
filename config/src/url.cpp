/*
 * Parses absolute URLs into their parts and writes them back in a normal form. parse_url cleans
 * the text, reads the scheme, cuts off fragment and query, and then picks one of four routes for
 * the rest: file without a host, authority plus path, plain path, or opaque path. The scheme
 * decides much of this, since special schemes accept backslashes and need a host, except file.
 * Parts are stored already percent-encoded, so serialize just joins them.
 */
#include "tavrin/config/url.hpp"

#include "tavrin/config/text.hpp"
#include "url_encoding.hpp"
#include "url_host.hpp"

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace tavrin::config {
namespace {

using url_detail::encode;
using url_detail::EncodeSet;
using url_detail::parse_host;

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool iequals(std::string_view a, std::string_view b) {
    return a.size() == b.size() && ascii_lower(a) == ascii_lower(b);
}

// Serves two purposes: a port equal to the default is left out of the URL, and having a default
// makes a scheme special.
std::optional<std::uint16_t> default_port(std::string_view scheme) {
    if (scheme == "http" || scheme == "ws") return 80;
    if (scheme == "https" || scheme == "wss") return 443;
    if (scheme == "ftp") return 21;
    return std::nullopt;
}

bool is_special(std::string_view scheme) { return scheme == "file" || default_port(scheme).has_value(); }

// Escaped dots count as dots, so "%2E%2e" climbs a level just as ".." does and cannot slip through
// as an ordinary name.
bool single_dot(std::string_view s) { return s == "." || iequals(s, "%2e"); }
bool double_dot(std::string_view s) {
    return s == ".." || iequals(s, ".%2e") || iequals(s, "%2e.") || iequals(s, "%2e%2e");
}

// A hierarchical path: segments split at "/" (and "\" for special schemes), "."
// and ".." resolved.
std::string parse_path(std::string_view input, bool special) {
    const auto separator = [special](char c) { return c == '/' || (special && c == '\\'); };
    if (!input.empty() && separator(input.front())) input.remove_prefix(1);
    else if (!special) return {};
    std::vector<std::string> segments;
    std::size_t start = 0;
    for (std::size_t i = 0;; ++i) {
        const bool end = i == input.size();
        if (!end && !separator(input[i])) continue;
        const std::string_view segment = input.substr(start, i - start);
        if (double_dot(segment)) {
            // At the root there is nothing left to remove, so surplus ".." segments are ignored.
            if (!segments.empty()) segments.pop_back();
            // A final dot segment leaves an empty one behind, which keeps the closing slash:
            // "/a/b/.." becomes "/a/".
            if (end) segments.emplace_back();
        } else if (single_dot(segment)) {
            if (end) segments.emplace_back();
        } else {
            segments.push_back(encode(segment, EncodeSet::Path));
        }
        if (end) break;
        start = i + 1;
    }
    std::string path;
    for (const auto& segment : segments) path += "/" + segment;
    return path;
}

// "user:pass@host:port": fills the URL's credentials, host and port; false when
// they are invalid.
bool parse_authority(std::string_view authority, bool special, Url& url) {
    // The last "@" ends the credentials. In "a@b@host" the user name is "a@b", stored as "a%40b".
    if (const auto at = authority.rfind('@'); at != authority.npos) {
        const std::string_view userinfo = authority.substr(0, at);
        const auto colon = userinfo.find(':');
        url.username = encode(userinfo.substr(0, colon), EncodeSet::Userinfo);
        if (colon != userinfo.npos) url.password = encode(userinfo.substr(colon + 1), EncodeSet::Userinfo);
        authority.remove_prefix(at + 1);
        if (authority.empty()) return false;
    }
    std::string_view host = authority;
    // Colons inside brackets belong to an IPv6 address: "[::1]:8080" gives host "[::1]" and port
    // 8080.
    bool in_brackets = false;
    for (std::size_t i = 0; i < authority.size(); ++i) {
        if (authority[i] == '[') in_brackets = true;
        if (authority[i] == ']') in_brackets = false;
        if (authority[i] != ':' || in_brackets) continue;
        host = authority.substr(0, i);
        const std::string_view port = authority.substr(i + 1);
        if (port.find_first_not_of("0123456789") != port.npos) return false;
        if (!port.empty()) {
            std::uint64_t value = 0;
            for (char c : port) {
                value = value * 10 + (c - '0');
                // Testing after every digit keeps the value small, so a very long port cannot
                // overflow it.
                if (value > 65535) return false;
            }
            if (default_port(url.scheme) != value) url.port = static_cast<std::uint16_t>(value);
        }
        break;
    }
    if (host.empty()) {
        if (special && url.scheme != "file") return false;
        url.host.clear();
        // An empty host is valid for file and non-special schemes, but not together with
        // credentials or a port.
        return url.username.empty() && url.password.empty() && !url.port;
    }
    auto parsed = parse_host(host, special);
    if (!parsed) return false;
    if (url.scheme == "file" && *parsed == "localhost") parsed->clear();
    url.host = std::move(*parsed);
    return true;
}

}  // namespace

std::optional<Url> parse_url(std::string_view input) {
    // Leading and trailing controls and spaces go, and so does every tab and new
    // line inside.
    while (!input.empty() && static_cast<unsigned char>(input.front()) <= 0x20) input.remove_prefix(1);
    while (!input.empty() && static_cast<unsigned char>(input.back()) <= 0x20) input.remove_suffix(1);
    std::string cleaned;
    for (char c : input)
        if (c != '\t' && c != '\n' && c != '\r') cleaned += c;
    // This string must stay alive and unchanged below, because rest is a view into it. Invalid
    // UTF-8 is replaced here, before any part is percent-encoded.
    const std::string text = utf8_lossy(cleaned);

    const auto colon = text.find(':');
    if (colon == text.npos || colon == 0 || !is_alpha(text[0])) return std::nullopt;
    for (char c : std::string_view(text).substr(0, colon)) {
        if (!(is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.')) return std::nullopt;
    }
    Url url;
    url.scheme = ascii_lower(std::string_view(text).substr(0, colon));
    const bool special = is_special(url.scheme);
    std::string_view rest = std::string_view(text).substr(colon + 1);
    // The fragment goes before the query, since a "?" after "#" belongs to the fragment. Both go
    // before the path is split, so slashes in them do not count as separators.
    if (const auto hash = rest.find('#'); hash != rest.npos) {
        url.fragment = encode(rest.substr(hash + 1), EncodeSet::Fragment);
        rest = rest.substr(0, hash);
    }
    if (const auto question = rest.find('?'); question != rest.npos) {
        url.query = encode(rest.substr(question + 1), special ? EncodeSet::SpecialQuery : EncodeSet::Query);
        rest = rest.substr(0, question);
    }
    const auto separator = [special](char c) { return c == '/' || (special && c == '\\'); };
    const bool two_slashes = rest.size() >= 2 && separator(rest[0]) && separator(rest[1]);

    if (url.scheme == "file" && !two_slashes) {
        url.has_authority = true;  // file URLs always have a host, here the empty one
        url.path = parse_path(rest, true);
        return url;
    }
    if (special || two_slashes) {
        if (!special || url.scheme == "file") {
            rest.remove_prefix(2);
        } else {
            // Special schemes take any number of slashes (or backslashes) before the
            // host.
            while (!rest.empty() && separator(rest.front())) rest.remove_prefix(1);
        }
        std::size_t end = 0;
        while (end < rest.size() && !separator(rest[end])) ++end;
        url.has_authority = true;
        if (!parse_authority(rest.substr(0, end), special, url)) return std::nullopt;
        url.path = parse_path(rest.substr(end), special);
        return url;
    }
    if (!rest.empty() && rest.front() == '/') {
        url.path = parse_path(rest, false);
        return url;
    }
    url.path = encode(rest,
                      EncodeSet::C0Control);  // an opaque path: "mailto:a@b", "javascript:…"
    return url;
}

Url parse_url_or_throw(std::string_view text) {
    if (auto url = parse_url(text)) return *url;
    throw std::invalid_argument("relative URL without a base or invalid URL: \"" + std::string(text) + "\"");
}

std::string Url::serialize() const {
    std::string text = scheme + ":";
    if (has_authority) {
        text += "//";
        if (!username.empty() || !password.empty()) {
            text += username;
            if (!password.empty()) text += ":" + password;
            text += "@";
        }
        text += host;
        if (port) {
            text += ':';
            text += std::to_string(*port);
        }
    } else if (path.starts_with("//")) {
        text += "/.";  // keeps "scheme:/.//a" from reading back as a host
    }
    text += path;
    if (query) text += "?" + *query;
    if (fragment) text += "#" + *fragment;
    return text;
}

}  // namespace tavrin::config

#include "tavrin/config/url.hpp"

#include <charconv>
#include <stdexcept>

namespace tavrin::config {
namespace {

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string_view trim_c0_and_space(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20) text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) text.remove_suffix(1);
    return text;
}

}  // namespace

std::optional<Url> parse_url(std::string_view input) {
    const std::string_view text = trim_c0_and_space(input);
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        // Tabs, new lines and other controls inside a URL are a sign of smuggling: refuse them.
        if (u < 0x20 || u == 0x7f || c == ' ') return std::nullopt;
    }
    const auto colon = text.find(':');
    if (colon == text.npos || colon == 0 || !is_alpha(text[0])) return std::nullopt;
    for (char c : text.substr(0, colon)) {
        if (!(is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.')) return std::nullopt;
    }
    Url url;
    url.scheme = lower(text.substr(0, colon));
    std::string_view rest = text.substr(colon + 1);
    if (const auto hash = rest.find('#'); hash != rest.npos) {
        url.fragment = std::string(rest.substr(hash + 1));
        rest = rest.substr(0, hash);
    }
    if (const auto q = rest.find('?'); q != rest.npos) {
        url.query = std::string(rest.substr(q + 1));
        rest = rest.substr(0, q);
    }
    if (rest.starts_with("//")) {
        url.has_authority = true;
        rest.remove_prefix(2);
        const auto slash = rest.find('/');
        std::string_view authority = rest.substr(0, slash);
        rest = slash == rest.npos ? std::string_view{} : rest.substr(slash);
        if (const auto at = authority.rfind('@'); at != authority.npos) authority = authority.substr(at + 1);
        std::string_view host = authority;
        if (const auto port_colon = authority.rfind(':');
            port_colon != authority.npos && authority.find(']', port_colon) == authority.npos) {
            host = authority.substr(0, port_colon);
            const std::string_view port = authority.substr(port_colon + 1);
            if (!port.empty()) {
                unsigned value = 0;
                const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
                if (error != std::errc{} || end != port.data() + port.size() || value > 65535) return std::nullopt;
                url.port = static_cast<std::uint16_t>(value);
            }
        }
        url.host = lower(host);
        if (url.path.empty() && rest.empty() && (url.scheme == "http" || url.scheme == "https")) rest = "/";
    }
    url.path = std::string(rest);
    return url;
}

Url parse_url_or_throw(std::string_view text) {
    if (auto url = parse_url(text)) return *url;
    throw std::invalid_argument("relative URL without a base or invalid URL: \"" + std::string(text) + "\"");
}

std::string Url::serialize() const {
    std::string text = scheme;
    text += ':';
    if (has_authority) {
        text += "//";
        text += host;
        if (port) {
            text += ':';
            text += std::to_string(*port);
        }
    }
    text += path;
    if (query) text += "?" + *query;
    if (fragment) text += "#" + *fragment;
    return text;
}

}  // namespace tavrin::config

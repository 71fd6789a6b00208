#include "tavrin/config/url.hpp"

#include "tavrin/config/text.hpp"

#include <array>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace tavrin::config {
namespace {

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return hex_value(c) >= 0; }

bool iequals(std::string_view a, std::string_view b) {
    return a.size() == b.size() && ascii_lower(a) == ascii_lower(b);
}

enum class EncodeSet { C0Control, Fragment, Query, SpecialQuery, Path, Userinfo };

bool must_encode(unsigned char c, EncodeSet set) {
    if (c < 0x20 || c > 0x7E) return true;  // C0 controls, DEL and every byte of a non-ASCII character
    const auto query = [c] { return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>'; };
    const auto path = [&] { return query() || c == '?' || c == '^' || c == '`' || c == '{' || c == '}'; };
    switch (set) {
        case EncodeSet::C0Control:
            return false;
        case EncodeSet::Fragment:
            return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
        case EncodeSet::Query:
            return query();
        case EncodeSet::SpecialQuery:
            return query() || c == '\'';
        case EncodeSet::Path:
            return path();
        case EncodeSet::Userinfo:
            return path() || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' || (c >= '[' && c <= '^') ||
                   c == '|';
    }
    return true;
}

std::string encode(std::string_view text, EncodeSet set) {
    std::string out;
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (!must_encode(c, set)) {
            out += ch;
            continue;
        }
        char escaped[4];
        std::snprintf(escaped, sizeof escaped, "%%%02X", c);
        out += escaped;
    }
    return out;
}

std::optional<std::uint16_t> default_port(std::string_view scheme) {
    if (scheme == "http" || scheme == "ws") return 80;
    if (scheme == "https" || scheme == "wss") return 443;
    if (scheme == "ftp") return 21;
    return std::nullopt;
}

bool is_special(std::string_view scheme) { return scheme == "file" || default_port(scheme).has_value(); }

bool forbidden_host_code_point(char c) {
    switch (c) {
        case '\0':
        case '\t':
        case '\n':
        case '\r':
        case ' ':
        case '#':
        case '/':
        case ':':
        case '<':
        case '>':
        case '?':
        case '@':
        case '[':
        case '\\':
        case ']':
        case '^':
        case '|':
            return true;
        default:
            return false;
    }
}

bool forbidden_domain_code_point(char c) {
    const auto u = static_cast<unsigned char>(c);
    return forbidden_host_code_point(c) || u < 0x20 || c == '%' || u == 0x7F;
}

// One part of an IPv4 address: decimal, 0x hexadecimal or 0 octal.
std::optional<std::uint64_t> ipv4_number(std::string_view text) {
    if (text.empty()) return std::nullopt;
    int radix = 10;
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        radix = 16;
        text.remove_prefix(2);
    } else if (text.size() >= 2 && text[0] == '0') {
        radix = 8;
        text.remove_prefix(1);
    }
    std::uint64_t value = 0;
    for (char c : text) {
        const int digit = radix == 16 ? (is_hex(c) ? hex_value(c) : -1) : (is_digit(c) ? c - '0' : -1);
        if (digit < 0 || digit >= radix) return std::nullopt;
        value = value * radix + digit;
        if (value > 0xFFFFFFFFull * 256) return value;  // already too large; stop growing
    }
    return value;
}

std::vector<std::string_view> split_labels(std::string_view host) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const auto dot = host.find('.', start);
        parts.push_back(host.substr(start, dot == host.npos ? host.npos : dot - start));
        if (dot == host.npos) break;
        start = dot + 1;
    }
    if (parts.size() > 1 && parts.back().empty()) parts.pop_back();
    return parts;
}

bool ends_in_number(std::string_view host) {
    const auto last = split_labels(host).back();
    if (!last.empty() && last.find_first_not_of("0123456789") == last.npos) return true;
    return ipv4_number(last).has_value();
}

std::optional<std::string> parse_ipv4(std::string_view host) {
    const auto parts = split_labels(host);
    if (parts.size() > 4) return std::nullopt;
    std::vector<std::uint64_t> numbers;
    for (const auto part : parts) {
        const auto number = ipv4_number(part);
        if (!number) return std::nullopt;
        numbers.push_back(*number);
    }
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
        if (numbers[i] > 255) return std::nullopt;
    if (numbers.back() >= (1ull << (8 * (5 - numbers.size())))) return std::nullopt;
    std::uint64_t address = numbers.back();
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
    return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 255) + "." +
           std::to_string((address >> 8) & 255) + "." + std::to_string(address & 255);
}

std::optional<std::string> parse_ipv6(std::string_view in) {
    std::array<std::uint16_t, 8> address{};
    int piece = 0;
    int compress = -1;
    std::size_t p = 0;
    const auto at = [&](std::size_t i) { return i < in.size() ? in[i] : '\0'; };
    if (at(p) == ':') {
        if (at(p + 1) != ':') return std::nullopt;
        p += 2;
        compress = ++piece;
    }
    while (p < in.size()) {
        if (piece == 8) return std::nullopt;
        if (in[p] == ':') {
            if (compress != -1) return std::nullopt;
            ++p;
            compress = ++piece;
            continue;
        }
        unsigned value = 0;
        int length = 0;
        while (length < 4 && p < in.size() && is_hex(in[p])) {
            value = value * 16 + hex_value(in[p++]);
            ++length;
        }
        if (at(p) == '.') {
            if (length == 0 || piece > 6) return std::nullopt;
            p -= length;
            int numbers_seen = 0;
            while (p < in.size()) {
                int part = -1;
                if (numbers_seen > 0) {
                    if (in[p] == '.' && numbers_seen < 4) ++p;
                    else return std::nullopt;
                }
                if (!is_digit(at(p))) return std::nullopt;
                while (is_digit(at(p))) {
                    const int digit = in[p++] - '0';
                    if (part == -1) part = digit;
                    else if (part == 0) return std::nullopt;
                    else part = part * 10 + digit;
                    if (part > 255) return std::nullopt;
                }
                address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + part);
                if (++numbers_seen == 2 || numbers_seen == 4) ++piece;
            }
            if (numbers_seen != 4) return std::nullopt;
            break;
        }
        if (at(p) == ':') {
            if (++p == in.size()) return std::nullopt;
        } else if (p < in.size()) {
            return std::nullopt;
        }
        address[piece++] = static_cast<std::uint16_t>(value);
    }
    if (compress != -1) {
        int swaps = piece - compress;
        piece = 7;
        while (piece != 0 && swaps > 0) {
            std::swap(address[piece], address[compress + swaps - 1]);
            --piece;
            --swaps;
        }
    } else if (piece != 8) {
        return std::nullopt;
    }
    // Serialized with the first longest run of two or more zero pieces
    // compressed.
    int best = -1, best_length = 1;
    for (int i = 0; i < 8;) {
        int j = i;
        while (j < 8 && address[j] == 0) ++j;
        if (j - i > best_length) {
            best = i;
            best_length = j - i;
        }
        i = j == i ? i + 1 : j;
    }
    std::string out = "[";
    for (int i = 0; i < 8; ++i) {
        if (i == best) {
            out += i == 0 ? "::" : ":";
            i += best_length - 1;
            continue;
        }
        char text[8];
        std::snprintf(text, sizeof text, "%x", address[i]);
        out += text;
        if (i != 7) out += ':';
    }
    return out + "]";
}

std::optional<std::string> parse_host(std::string_view input, bool special) {
    if (!input.empty() && input.front() == '[') {
        if (input.back() != ']' || input.size() < 2) return std::nullopt;
        return parse_ipv6(input.substr(1, input.size() - 2));
    }
    if (!special) {
        for (char c : input)
            if (c != '%' && forbidden_host_code_point(c)) return std::nullopt;
        return encode(input, EncodeSet::C0Control);
    }
    const std::string domain = ascii_lower(percent_decode(input));
    if (domain.empty()) return std::nullopt;
    for (char c : domain) {
        if (static_cast<unsigned char>(c) >= 0x80 || forbidden_domain_code_point(c)) return std::nullopt;
    }
    if (ends_in_number(domain)) return parse_ipv4(domain);
    return domain;
}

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
            if (!segments.empty()) segments.pop_back();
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
    if (const auto at = authority.rfind('@'); at != authority.npos) {
        const std::string_view userinfo = authority.substr(0, at);
        const auto colon = userinfo.find(':');
        url.username = encode(userinfo.substr(0, colon), EncodeSet::Userinfo);
        if (colon != userinfo.npos) url.password = encode(userinfo.substr(colon + 1), EncodeSet::Userinfo);
        authority.remove_prefix(at + 1);
        if (authority.empty()) return false;
    }
    std::string_view host = authority;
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
                if (value > 65535) return false;
            }
            if (default_port(url.scheme) != value) url.port = static_cast<std::uint16_t>(value);
        }
        break;
    }
    if (host.empty()) {
        if (special && url.scheme != "file") return false;
        url.host.clear();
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

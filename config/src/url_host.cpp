/*
 * Turns the host part of a URL into its serialized text, or yields nothing if it is invalid.
 * parse_host picks the route: brackets lead to parse_ipv6, a non-special scheme keeps an opaque
 * host, and a special scheme has its domain decoded, lower-cased and checked first. A domain whose
 * last label is numeric must then pass parse_ipv4 or be refused; it never falls back to a name.
 * The helpers share no state, and failure travels upward as an empty optional.
 */
#include "url_host.hpp"

#include "tavrin/config/text.hpp"
#include "url_encoding.hpp"

#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace tavrin::config::url_detail {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return hex_value(c) >= 0; }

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

// This runs on text that is already percent-decoded, so a '%' here was left by the decoding:
// a%2541 becomes a%41 and is refused. Without the cast, a signed char above 0x7F would be negative
// and pass for a control character.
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
        // A bare 0x leaves no digits and counts as 0. A lone 0 stays decimal, because both
        // prefixes need two characters.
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
        // Stopping here keeps the 64-bit value from wrapping, and the result still exceeds the
        // 2^32 limit that parse_ipv4 sets for a single part.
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
    // One trailing dot is dropped, so 1.2.3.4. has four parts. The size test keeps at least one
    // part for back() to read.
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
    // The last part fills all the bytes the earlier ones leave: with two parts it must stay below
    // 2^24. So 127.1 gives (127 << 24) + 1, which is 127.0.0.1.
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
    // A leading colon must open a '::'. Piece 0 is skipped and stays zero, and compress marks
    // where the pieces after the gap begin.
    if (at(p) == ':') {
        if (at(p + 1) != ':') return std::nullopt;
        p += 2;
        compress = ++piece;
    }
    while (p < in.size()) {
        if (piece == 8) return std::nullopt;
        // The colon after a piece was consumed with that piece, so one found here completes '::',
        // which may occur once.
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
        // The digits just read were decimal after all, so p goes back to read them again. The
        // dotted tail fills two pieces, hence the limit of 6.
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
                // Two decimal bytes share a piece: 192 then 168 gives 192 * 256 + 168 = 0xC0A8.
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
        // Moves the pieces read after '::' to the end, last one first, so that zeros fill the gap.
        // For ::1, piece is 2 and compress is 1, so one swap exchanges address[7] and address[1].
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
            // A piece before the gap has already written one colon; at the very start both are
            // needed.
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

}  // namespace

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

}  // namespace tavrin::config::url_detail

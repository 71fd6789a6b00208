/*
 * Byte-level text helpers, used among others by the URL parser. They work on plain ASCII rules
 * without the locale, and malformed input is kept or replaced rather than reported as an error.
 * Percent-decoding can produce arbitrary bytes, so the lossy variant passes its result through the
 * UTF-8 repair.
 */
#include "tavrin/config/text.hpp"

namespace tavrin::config {

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes once from left to right: "%41" gives "A" and "%2541" gives "%41". A percent sign without
// two hex digits after it is copied as it stands.
std::string percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

std::string utf8_lossy(std::string_view bytes) {
    static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(bytes.size());
    std::size_t needed = 0;  // continuation bytes still expected
    std::size_t start = 0;   // where the sequence being read began
    // Range allowed for the next continuation byte. Some lead bytes narrow it to shut out overlong
    // forms, surrogates and values too large; it widens again after one byte.
    unsigned lower = 0x80;
    unsigned upper = 0xBF;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (needed == 0) {
            start = i++;
            if (b <= 0x7F) {
                out.push_back(static_cast<char>(b));
            } else if (b >= 0xC2 && b <= 0xDF) {
                needed = 1;
            } else if (b >= 0xE0 && b <= 0xEF) {
                if (b == 0xE0) lower = 0xA0;
                if (b == 0xED) upper = 0x9F;  // no surrogates
                needed = 2;
            } else if (b >= 0xF0 && b <= 0xF4) {
                if (b == 0xF0) lower = 0x90;
                if (b == 0xF4) upper = 0x8F;  // nothing above U+10FFFF
                needed = 3;
            } else {
                out.append(kReplacement);
            }
            continue;
        }
        if (b < lower || b > upper) {
            // The sequence so far is one maximal subpart; this byte starts afresh.
            out.append(kReplacement);
            // The index stays put, so the byte is read again as a possible lead. E0 80 therefore
            // gives two replacement characters: one for E0, one for 80.
            needed = 0;
            lower = 0x80;
            upper = 0xBF;
            continue;
        }
        lower = 0x80;
        upper = 0xBF;
        ++i;
        if (--needed == 0) out.append(bytes.substr(start, i - start));
    }
    // Input that ends inside a sequence gets one replacement for the whole unfinished part.
    if (needed != 0) out.append(kReplacement);
    return out;
}

std::string percent_decode_lossy(std::string_view text) { return utf8_lossy(percent_decode(text)); }

}  // namespace tavrin::config

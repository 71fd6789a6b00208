/*
 * Escapes the bytes that would be misread in a given part of a URL. The percent sign is in none of
 * the sets, so existing escapes stay as they are: "a%20b" does not turn into "a%2520b".
 */
#include "url_encoding.hpp"

#include <cstdio>

namespace tavrin::config::url_detail {
namespace {

bool must_encode(unsigned char c, EncodeSet set) {
    if (c < 0x20 || c > 0x7E) return true;  // C0 controls, DEL and every byte of a non-ASCII character
    const auto query = [c] { return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>'; };
    // The sets build on each other: path adds to query, and user info adds to path. A byte added
    // to query is therefore escaped in those as well.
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

}  // namespace

std::string encode(std::string_view text, EncodeSet set) {
    std::string out;
    for (char ch : text) {
        // A plain char may be signed, so bytes above 0x7F are converted before the range test and
        // the formatting.
        const auto c = static_cast<unsigned char>(ch);
        if (!must_encode(c, set)) {
            out += ch;
            continue;
        }
        // Holds the percent sign, two hex digits and the terminating NUL.
        char escaped[4];
        std::snprintf(escaped, sizeof escaped, "%%%02X", c);
        out += escaped;
    }
    return out;
}

}  // namespace tavrin::config::url_detail

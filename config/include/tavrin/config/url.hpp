#pragma once
// A small absolute-URL reader: scheme (lower-cased), authority, path, query, fragment.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavrin::config {

struct Url {
    std::string scheme;
    std::string host;
    std::optional<std::uint16_t> port;
    std::string path;
    std::optional<std::string> query;
    std::optional<std::string> fragment;
    bool has_authority = false;

    std::string serialize() const;
    bool operator==(const Url&) const = default;
};

// Absent for text that is not an absolute URL (no scheme, spaces or control characters, a bad port).
std::optional<Url> parse_url(std::string_view text);
// As parse_url, but throws std::invalid_argument carrying the reason.
Url parse_url_or_throw(std::string_view text);

}  // namespace tavrin::config

#pragma once
// Absolute URLs read the way browsers read them (the WHATWG URL Standard's
// basic parser without a base URL): scheme lower-cased, tabs and new lines
// dropped, special schemes' hosts lower-cased (IPv4 and IPv6 addresses in their
// canonical form), "." and ".." path segments resolved, default ports dropped,
// and the characters each component may not carry percent-encoded. Hosts with
// characters outside ASCII are refused: there are no IDNA tables here.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavrin::config {

struct Url {
    std::string scheme;
    std::string username;
    std::string password;
    std::string host;  // serialized; for a special scheme lower-cased, an IPv6
                       // address in brackets
    std::optional<std::uint16_t> port;
    std::string path;  // serialized: "/a/b", or the opaque path of "mailto:x"
    std::optional<std::string> query;
    std::optional<std::string> fragment;
    bool has_authority = false;  // the URL has a host (possibly empty): "scheme://…"

    std::string serialize() const;
    bool operator==(const Url&) const = default;
};

// Absent for text that is not an absolute URL (no scheme, a bad host or port).
std::optional<Url> parse_url(std::string_view text);
// As parse_url, but throws std::invalid_argument carrying the reason.
Url parse_url_or_throw(std::string_view text);

}  // namespace tavrin::config

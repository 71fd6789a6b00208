#pragma once
// The URL parser's host: an IPv6 address in brackets, an IPv4 address, a domain or an opaque host.
#include <optional>
#include <string>
#include <string_view>

namespace tavrin::config::url_detail {

// The host in its serialized form, or nothing when it is invalid. Special schemes get domains
// lower-cased and IPv4 addresses in dotted decimal.
std::optional<std::string> parse_host(std::string_view input, bool special);

}  // namespace tavrin::config::url_detail

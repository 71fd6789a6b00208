#pragma once
// Small text helpers shared by the URL parser, the asset service and the shell.
#include <string>
#include <string_view>

namespace tavrin::config {

// ASCII letters lower-cased; every other byte unchanged.
std::string ascii_lower(std::string_view text);

// The value of a hexadecimal digit, or -1.
int hex_value(char c);

// Each "%" followed by two hexadecimal digits becomes that byte; everything else is kept.
std::string percent_decode(std::string_view text);

// The text as valid UTF-8, decoded as the Encoding standard's UTF-8 decoder does: each maximal
// subpart of an invalid sequence becomes one U+FFFD ("E2 82 41" gives U+FFFD then "A").
std::string utf8_lossy(std::string_view bytes);

// percent_decode, then utf8_lossy.
std::string percent_decode_lossy(std::string_view text);

}  // namespace tavrin::config

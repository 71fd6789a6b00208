#pragma once
// Percent-encoding of the URL parser's parts; each part escapes its own set of bytes.
#include <string>
#include <string_view>

namespace tavrin::config::url_detail {

enum class EncodeSet { C0Control, Fragment, Query, SpecialQuery, Path, Userinfo };

// Every byte of the set as "%XX"; every other byte unchanged.
std::string encode(std::string_view text, EncodeSet set);

}  // namespace tavrin::config::url_detail

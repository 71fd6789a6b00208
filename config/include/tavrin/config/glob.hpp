#pragma once
// Glob patterns for window labels, paths and URLs: "*" and "?" wildcards, "\" escapes.
#include <string>
#include <string_view>

namespace tavrin::config {

class GlobPattern {
public:
    // `literal_separator`: "*" and "?" never match "/" (path patterns); "**" then spans folders.
    explicit GlobPattern(std::string pattern, bool literal_separator = false);

    bool matches(std::string_view text) const;
    const std::string& text() const { return pattern_; }

private:
    std::string pattern_;
    bool literal_separator_;
};

}  // namespace tavrin::config

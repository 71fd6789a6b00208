/*
 * Matches text against a glob pattern in one loop, without recursion. Literal characters, "?" and
 * escapes advance both positions; a star first matches nothing and, on a later mismatch, takes one
 * more character before the rest is tried again.
 */
#include "tavrin/config/glob.hpp"

#include <stdexcept>
#include <vector>

namespace tavrin::config {

GlobPattern::GlobPattern(std::string pattern, bool literal_separator)
    : pattern_(std::move(pattern)), literal_separator_(literal_separator) {
    if (!pattern_.empty() && pattern_.back() == '\\' &&
        (pattern_.size() < 2 || pattern_[pattern_.size() - 2] != '\\')) {
        throw std::invalid_argument("invalid glob pattern \"" + pattern_ + "\": dangling escape");
    }
}

bool GlobPattern::matches(std::string_view text) const {
    // Iterative matcher with back-tracking to the last star; memo-free but linear for one star.
    const std::string_view p = pattern_;
    std::size_t pi = 0, ti = 0;
    std::size_t star_p = std::string_view::npos, star_t = 0;
    bool star_crosses = false;
    while (ti < text.size()) {
        if (pi < p.size()) {
            if (p[pi] == '*') {
                const bool double_star = pi + 1 < p.size() && p[pi + 1] == '*';
                star_crosses = !literal_separator_ || double_star;
                pi += double_star ? 2 : 1;
                star_p = pi;
                star_t = ti;
                continue;
            }
            if (p[pi] == '?' && !(literal_separator_ && text[ti] == '/')) {
                ++pi;
                ++ti;
                continue;
            }
            char expected = p[pi];
            std::size_t width = 1;
            // A backslash makes the next pattern character literal, so "\*" matches just a star
            // and uses up two pattern characters.
            if (expected == '\\' && pi + 1 < p.size()) {
                expected = p[pi + 1];
                width = 2;
            }
            if (p[pi] != '?' && expected == text[ti]) {
                pi += width;
                ++ti;
                continue;
            }
        }
        if (star_p != std::string_view::npos && (star_crosses || text[star_t] != '/')) {
            ++star_t;
            ti = star_t;
            pi = star_p;
            continue;
        }
        return false;
    }
    while (pi < p.size() && p[pi] == '*') ++pi;
    return pi == p.size();
}

}  // namespace tavrin::config

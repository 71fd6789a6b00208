/*
 * Parses, prints and orders semantic versions. The parser cuts the optional parts off the end
 * first and then reads the three numbers, throwing std::invalid_argument on bad input. Comparison
 * goes from the major number down to the pre-release and stops at the first difference, giving -1,
 * 0 or 1.
 */
#include "tavrin/config/semver.hpp"

#include <charconv>
#include <stdexcept>

namespace tavrin::config {
namespace {

std::uint64_t number(std::string_view part, std::string_view text) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    if (part.empty() || error != std::errc{} || end != part.data() + part.size() ||
        (part.size() > 1 && part.front() == '0')) {
        throw std::invalid_argument("invalid semantic version \"" + std::string(text) + "\"");
    }
    return value;
}

// Checks a dot-separated list of letters, digits and hyphens. The loop runs while start <= size so
// that a trailing dot, as in "a.", still yields an empty identifier and is refused.
bool valid_identifiers(std::string_view part) {
    if (part.empty()) return false;
    std::size_t start = 0;
    while (start <= part.size()) {
        const std::size_t dot = part.find('.', start);
        const std::string_view id = part.substr(start, dot == std::string_view::npos ? part.npos : dot - start);
        if (id.empty()) return false;
        for (char c : id) {
            if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-')) return false;
        }
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return true;
}

}  // namespace

SemVer parse_semver(std::string_view text) {
    SemVer v;
    std::string_view rest = text;
    // Build metadata must go first because it may contain hyphens: in "1.0.0+a-b" the hyphen would
    // otherwise be taken for the start of a pre-release.
    if (const auto plus = rest.find('+'); plus != rest.npos) {
        v.build = std::string(rest.substr(plus + 1));
        if (!valid_identifiers(v.build))
            throw std::invalid_argument("invalid build metadata in \"" + std::string(text) + "\"");
        rest = rest.substr(0, plus);
    }
    // The first hyphen starts the pre-release, and later ones belong to it: "1.0.0-a-b" has "a-b".
    // It is removed before the dots are sought, since it may contain dots too.
    if (const auto dash = rest.find('-'); dash != rest.npos) {
        v.pre = std::string(rest.substr(dash + 1));
        if (!valid_identifiers(v.pre))
            throw std::invalid_argument("invalid pre-release in \"" + std::string(text) + "\"");
        rest = rest.substr(0, dash);
    }
    const auto dot1 = rest.find('.');
    const auto dot2 = dot1 == rest.npos ? rest.npos : rest.find('.', dot1 + 1);
    if (dot1 == rest.npos || dot2 == rest.npos)
        throw std::invalid_argument("invalid semantic version \"" + std::string(text) + "\"");
    v.major = number(rest.substr(0, dot1), text);
    v.minor = number(rest.substr(dot1 + 1, dot2 - dot1 - 1), text);
    v.patch = number(rest.substr(dot2 + 1), text);
    return v;
}

std::string SemVer::to_string() const {
    std::string text = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
    if (!pre.empty()) text += "-" + pre;
    if (!build.empty()) text += "+" + build;
    return text;
}

}  // namespace tavrin::config

namespace tavrin::config {
namespace {

bool is_numeric(std::string_view id) {
    if (id.empty()) return false;
    for (char c : id)
        if (c < '0' || c > '9') return false;
    return true;
}

// Pre-release identifiers compared one by one: numbers numerically and below words, words by
// their bytes, a shorter list first when all before are equal.
int compare_pre(std::string_view a, std::string_view b) {
    while (true) {
        const auto dot_a = a.find('.');
        const auto dot_b = b.find('.');
        const std::string_view id_a = a.substr(0, dot_a);
        const std::string_view id_b = b.substr(0, dot_b);
        const bool num_a = is_numeric(id_a);
        const bool num_b = is_numeric(id_b);
        int order = 0;
        if (num_a && num_b) {
            // Comparing digit counts first avoids converting to an integer, so long numbers cannot
            // overflow. 9 sorts before 10 because it is shorter; equal lengths compare digit by
            // digit.
            order = id_a.size() != id_b.size() ? (id_a.size() < id_b.size() ? -1 : 1) : id_a.compare(id_b);
        } else if (num_a != num_b) {
            order = num_a ? -1 : 1;
        } else {
            order = id_a.compare(id_b);
        }
        if (order != 0) return order < 0 ? -1 : 1;
        // At least one list ends here with all identifiers equal so far. Thus "alpha" sorts before
        // "alpha.1", and two lists ending together are equal.
        if (dot_a == std::string_view::npos || dot_b == std::string_view::npos) {
            if (dot_a == dot_b) return 0;
            return dot_a == std::string_view::npos ? -1 : 1;
        }
        a.remove_prefix(dot_a + 1);
        b.remove_prefix(dot_b + 1);
    }
}

}  // namespace

// Versions that differ just in build metadata give 0, so a result of 0 does not mean that their
// texts are the same.
int compare_semver(const SemVer& a, const SemVer& b) {
    if (a.major != b.major) return a.major < b.major ? -1 : 1;
    if (a.minor != b.minor) return a.minor < b.minor ? -1 : 1;
    if (a.patch != b.patch) return a.patch < b.patch ? -1 : 1;
    // A release sorts after its pre-releases; build metadata does not count.
    if (a.pre.empty() || b.pre.empty()) {
        if (a.pre.empty() == b.pre.empty()) return 0;
        return a.pre.empty() ? 1 : -1;
    }
    return compare_pre(a.pre, b.pre);
}

}  // namespace tavrin::config

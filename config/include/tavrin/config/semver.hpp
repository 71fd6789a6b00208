#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace tavrin::config {

struct SemVer {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::string pre;
    std::string build;
    bool operator==(const SemVer&) const = default;
    std::string to_string() const;
};

// Parses "MAJOR.MINOR.PATCH[-pre][+build]"; throws std::invalid_argument with the reason.
SemVer parse_semver(std::string_view text);
// Precedence of two versions: negative, zero or positive.
int compare_semver(const SemVer& a, const SemVer& b);

}  // namespace tavrin::config

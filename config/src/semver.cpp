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
    if (const auto plus = rest.find('+'); plus != rest.npos) {
        v.build = std::string(rest.substr(plus + 1));
        if (!valid_identifiers(v.build)) throw std::invalid_argument("invalid build metadata in \"" + std::string(text) + "\"");
        rest = rest.substr(0, plus);
    }
    if (const auto dash = rest.find('-'); dash != rest.npos) {
        v.pre = std::string(rest.substr(dash + 1));
        if (!valid_identifiers(v.pre)) throw std::invalid_argument("invalid pre-release in \"" + std::string(text) + "\"");
        rest = rest.substr(0, dash);
    }
    const auto dot1 = rest.find('.');
    const auto dot2 = dot1 == rest.npos ? rest.npos : rest.find('.', dot1 + 1);
    if (dot1 == rest.npos || dot2 == rest.npos) throw std::invalid_argument("invalid semantic version \"" + std::string(text) + "\"");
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

#pragma once
// What the update service reads: the release manifest, and minisign signatures of packages.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "tavrin/config/semver.hpp"
#include "tavrin/config/update_transport.hpp"

namespace tavrin::shell {

struct ReleaseManifest {
    config::SemVer version;
    std::string version_text;  // as the manifest writes it
    std::optional<std::string> notes;
    std::optional<std::string> pub_date;
    std::string url;        // the package for this target
    std::string signature;  // its minisign signature
    nlohmann::json raw;
};

// Reads latest.json: `version`, `notes`, `pub_date`, and either `platforms`[target] with `url` and
// `signature`, or both at the top level. Throws ShellError saying what is wrong.
// The package address must be one `transports` admits.
ReleaseManifest parse_release_manifest(std::string_view body, std::string_view target,
                                       config::UpdateTransports transports);

// HTTPS; plain HTTP to this machine only when `transports` admits it (a build made for tests).
bool is_allowed_update_url(std::string_view url, config::UpdateTransports transports);

// Checks `data` against a minisign signature (the .minisig text, or its Base64 form) and a public
// key (the minisign public-key file, or its Base64 form). Nothing when it verifies, otherwise
// the reason.
std::optional<std::string> verify_minisign(std::span<const std::uint8_t> data, std::string_view signature,
                                           std::string_view public_key);

}  // namespace tavrin::shell

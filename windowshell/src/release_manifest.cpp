/*
 * Turns the JSON description of a release into a ReleaseManifest for one platform. A needed field
 * that is missing, empty or of the wrong type ends in a ShellError that names it. A returned
 * manifest therefore has a parsed version, a signature text and an address that passed
 * is_allowed_update_url; the signature is only read here, not verified.
 */
#include "tavrin/config/url.hpp"
#include "tavrin/windowshell/error.hpp"
#include "tavrin/windowshell/updates.hpp"

namespace tavrin::shell {
namespace {

std::string text_field(const nlohmann::json& object, const char* key, const std::string& where) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string() || found->get_ref<const std::string&>().empty()) {
        throw ShellError("the update manifest has no " + std::string(key) + where);
    }
    return found->get<std::string>();
}

// Null counts as absent, while an empty string is kept as a value.
std::optional<std::string> optional_text(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return std::nullopt;
    if (!found->is_string()) throw ShellError(std::string("the update manifest's ") + key + " is not a text");
    return found->get<std::string>();
}

}  // namespace

bool is_allowed_update_url(std::string_view text, config::UpdateTransports transports) {
    const auto url = config::parse_url(text);
    if (!url || !url->has_authority || url->host.empty()) return false;
    if (url->scheme == "https") return true;
    return transports == config::UpdateTransports::HttpsOrLoopbackHttp && url->scheme == "http" &&
           (url->host == "127.0.0.1" || url->host == "localhost" || url->host == "[::1]");
}

ReleaseManifest parse_release_manifest(std::string_view body, std::string_view target,
                                       config::UpdateTransports transports) {
    ReleaseManifest manifest;
    // The last argument turns exceptions off, so a syntax error shows up as a discarded value.
    manifest.raw = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
    if (manifest.raw.is_discarded()) throw ShellError("the update manifest is not valid JSON");
    if (!manifest.raw.is_object()) throw ShellError("the update manifest is not a JSON object");
    const nlohmann::json& raw = manifest.raw;

    manifest.version_text = text_field(raw, "version", "");
    std::string_view version = manifest.version_text;
    // One leading "v" is dropped for parsing only: "v1.2.3" is parsed as "1.2.3", while
    // version_text keeps the "v".
    if (version.starts_with("v")) version.remove_prefix(1);
    try {
        manifest.version = config::parse_semver(version);
    } catch (const std::exception& error) {
        throw ShellError("the update manifest's version is not a semantic version: " + std::string(error.what()));
    }
    manifest.notes = optional_text(raw, "notes");
    manifest.pub_date = optional_text(raw, "pub_date");

    const auto platforms = raw.find("platforms");
    // When platforms is present it decides alone: a missing target is an error, and the top-level
    // url and signature are not a fallback. They are read only when platforms is absent or null.
    if (platforms != raw.end() && !platforms->is_null()) {
        if (!platforms->is_object()) throw ShellError("the update manifest's platforms is not an object");
        const auto entry = platforms->find(std::string(target));
        if (entry == platforms->end()) {
            throw ShellError("the update manifest has no package for the platform " + std::string(target));
        }
        if (!entry->is_object())
            throw ShellError("the update manifest's entry for " + std::string(target) + " is not an object");
        const std::string where = " for the platform " + std::string(target);
        manifest.url = text_field(*entry, "url", where);
        manifest.signature = text_field(*entry, "signature", where);
    } else {
        manifest.url = text_field(raw, "url", "");
        manifest.signature = text_field(raw, "signature", "");
    }
    // Stands after both branches, so the address is checked whichever form supplied it.
    if (!is_allowed_update_url(manifest.url, transports)) {
        throw ShellError("the update package address is not an HTTPS address: " + manifest.url);
    }
    return manifest;
}

}  // namespace tavrin::shell

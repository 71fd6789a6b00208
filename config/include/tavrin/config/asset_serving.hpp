#pragma once
// How window `main` is served from the asset table: path clean-up, fallbacks and media types.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tavrin/config/asset_table.hpp"

namespace tavrin::config {

struct ServedAsset {
    std::string path;  // the table path that answered
    std::string media_type;
    std::vector<std::uint8_t> bytes;
};

// The table path for a request target ("/", "/app?x=1#y", "assets/a.js"): query and fragment
// dropped, one trailing "/" dropped, percent-decoded, empty meaning "/index.html".
std::string asset_lookup_path(std::string_view request_path);

// Looks the path up, then path + ".html", path + "/index.html", then "/index.html".
std::optional<ServedAsset> serve_asset(const EmbeddedAssetTable& table, std::string_view request_path);

std::string media_type_for(std::string_view path, std::span<const std::uint8_t> content);

}  // namespace tavrin::config

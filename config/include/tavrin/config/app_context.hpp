#pragma once
// The one record with which the host starts the window shell.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tavrin/config/app_config.hpp"
#include "tavrin/config/asset_table.hpp"
#include "tavrin/config/permission_tables.hpp"

namespace tavrin::config {

struct WindowIcon {
    const std::uint8_t* rgba;  // rows from the top, borrowed from read-only data
    std::uint32_t width;
    std::uint32_t height;
    std::size_t size() const { return std::size_t{width} * height * 4; }
};

struct AppContext {
    AppConfig config;
    PackageDescriptor package;
    std::optional<WindowIcon> app_icon;
    WindowIcon default_window_icon;
    PermissionTables permissions;
    EmbeddedAssetTable assets;
    std::vector<std::string> plugin_page_scripts;
};

WindowIcon default_window_icon();
AppContext build_app_context();

}  // namespace tavrin::config

/*
 * Gathers configuration, package data, window icon, permission tables and the embedded asset table
 * into one AppContext, moving the larger locals in instead of copying them.
 */
#include "tavrin/config/app_context.hpp"

namespace tavrin::config {

AppContext build_app_context() {
    AppConfig config = build_app_config();
    EmbeddedAssetTable assets(embedded_asset_data());
    PackageDescriptor package = build_package_descriptor();
    PermissionTables permissions = build_permission_tables();
    return AppContext{
        std::move(config), std::move(package), std::nullopt, default_window_icon(), std::move(permissions), assets, {}};
}

}  // namespace tavrin::config

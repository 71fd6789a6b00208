/*
 * Builds the program's configuration and package descriptor from constants, taking the developer
 * URL, update endpoint and update key from the linked build settings. The installer kind is kept
 * apart from these: it is read at run time from a small record in its own section of the binary.
 */
#include "tavrin/config/app_config.hpp"

#include "build_settings.hpp"

namespace tavrin::config {

namespace {

// The packager patches this record (address, then length) to name the installer kind.
struct BundleTypeMarker {
    const char* text;
    std::size_t length;
};
// Two eight-byte fields without padding give the patched record a fixed layout, so a 32-bit target
// stops here.
static_assert(sizeof(BundleTypeMarker) == 16);

// volatile forces a real read; without it the compiler could fold in "UNK" and miss a patched
// value.
[[gnu::section(".tvbndl"), gnu::used]] volatile BundleTypeMarker bundle_type_marker{"UNK", 3};

}  // namespace

std::optional<std::string> bundle_type() {
    const char* text = bundle_type_marker.text;
    const std::size_t length = bundle_type_marker.length;
    // The unpatched "UNK" passes this test but matches no kind below, so it also ends as absent.
    if (length != 3 || text == nullptr) return std::nullopt;
    const std::string kind(text, length);
    if (kind == "DEB") return "deb";
    if (kind == "RPM") return "rpm";
    if (kind == "APP") return "app";
    if (kind == "MSI") return "msi";
    if (kind == "NSS") return "nsis";
    return std::nullopt;
}

AppConfig build_app_config() {
    AppConfig config;
    config.product_name = "Tavrin AI";
    config.version = "0.1.4";
    config.identifier = "com.tavrin.ai";

    WindowSettings main;
    main.label = "main";
    main.page = "index.html";
    main.title = config.product_name;
    main.width = 1280;
    main.height = 800;
    main.min_width = 350;
    config.windows.push_back(std::move(main));

    config.build.dev_url = parse_url_or_throw(build_settings::dev_server_url());
    config.build.frontend_dist = "../dist";
    config.bundle.icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                           "icons/icon.ico"};

    config.plugins.emplace("updater",
                           nlohmann::json{{"endpoints", nlohmann::json::array({build_settings::update_endpoint()})},
                                          {"pubkey", build_settings::update_public_key()}});
    config.plugins.emplace("deep-link", nlohmann::json{{"desktop", {{"schemes", nlohmann::json::array({"tavrin"})}}}});
    return config;
}

PackageDescriptor build_package_descriptor() {
    return {"Tavrin AI", parse_semver("0.1.4"), "you", "A Tavrin window shell application", "app"};
}

}  // namespace tavrin::config

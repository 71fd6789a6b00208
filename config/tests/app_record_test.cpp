/*
 * Pins the values built into the application record and the behaviour of the parsers beside it.
 * Two tests read the builders' results field by field, two feed parse_semver and parse_url good
 * and bad text, and the last checks that build_app_context joins the parts while still borrowing
 * the embedded icon and assets. A change to the version or the window has to be repeated here.
 */
#include <gtest/gtest.h>

#include "tavrin/config/app_context.hpp"

using namespace tavrin::config;

TEST(AppRecord, IdentityWindowAndSettings) {
    const AppConfig config = build_app_config();
    EXPECT_EQ(config.product_name, "Tavrin AI");
    EXPECT_EQ(config.version, "0.1.4");
    EXPECT_EQ(config.identifier, "com.tavrin.ai");
    // The next line indexes windows[0], so an empty list must end the test here.
    ASSERT_EQ(config.windows.size(), 1u);
    const WindowSettings& main = config.windows[0];
    EXPECT_EQ(main.label, "main");
    EXPECT_EQ(main.page, "index.html");
    EXPECT_EQ(main.title, "Tavrin AI");
    EXPECT_EQ(main.width, 1280);
    EXPECT_EQ(main.height, 800);
    EXPECT_EQ(main.min_width, 350);
    // If any one of the five is set this fails, without telling which.
    EXPECT_FALSE(main.min_height || main.max_width || main.max_height || main.x || main.y);
    EXPECT_TRUE(main.resizable && main.decorations && main.visible && main.focus && main.closable);
    EXPECT_FALSE(main.center || main.fullscreen || main.maximized || main.incognito || main.use_https_scheme);
    EXPECT_FALSE(config.security.content_security_policy.has_value());
    EXPECT_FALSE(config.security.asset_protocol_enabled);
    EXPECT_FALSE(config.tray_icon.has_value());
    EXPECT_FALSE(config.with_global_page_object);
    EXPECT_EQ(config.build.frontend_dist, "../dist");
    EXPECT_EQ(config.build.dev_url.scheme, "http");
    EXPECT_EQ(config.build.dev_url.port, 5789);
    EXPECT_EQ(config.build.dev_url.path, "/");
    EXPECT_EQ(config.bundle.icons,
              (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                                        "icons/icon.icns", "icons/icon.ico"}));
    ASSERT_EQ(config.plugins.size(), 2u);
    const auto& updater = config.plugins.at("updater");
    ASSERT_EQ(updater.size(), 2u);
    ASSERT_EQ(updater.at("endpoints").size(), 1u);
    const std::string endpoint = updater.at("endpoints")[0];
    EXPECT_TRUE(endpoint.starts_with("https://") && endpoint.ends_with("/latest.json")) << endpoint;
    EXPECT_EQ(updater.at("pubkey").get<std::string>().size(), 152u);
    EXPECT_EQ(config.plugins.at("deep-link"), nlohmann::json::parse(R"({"desktop":{"schemes":["tavrin"]}})"));
}

TEST(AppRecord, PackageDescriptorAndBundleType) {
    const PackageDescriptor package = build_package_descriptor();
    EXPECT_EQ(package.name, "Tavrin AI");
    EXPECT_EQ(package.version, (SemVer{0, 1, 4, "", ""}));
    // The version is held as numbers here and as text in the configuration, so writing it out must
    // give the same string.
    EXPECT_EQ(package.version.to_string(), build_app_config().version);
    EXPECT_EQ(package.authors, "you");
    EXPECT_EQ(package.crate_name, "app");
    EXPECT_FALSE(bundle_type().has_value());  // this build carries "UNK"
}

TEST(AppRecord, SemanticVersionsParseStrictly) {
    // The fields are major, minor, patch, pre-release and build, the last two without their '-'
    // and '+'.
    EXPECT_EQ(parse_semver("1.22.333-rc.1+build.5"), (SemVer{1, 22, 333, "rc.1", "build.5"}));
    // 01.2.3 fails for its leading zero, 1.2.3- and 1.2.3+ for an empty suffix, and v1.2.3 for the
    // letter in front.
    for (const char* bad : {"", "1", "1.2", "1.2.x", "01.2.3", "1.2.3-", "1.2.3+", "1..3", "1.2.3.4", "v1.2.3"}) {
        EXPECT_THROW(parse_semver(bad), std::invalid_argument) << bad;
    }
}

TEST(AppRecord, UrlsParseAsAbsoluteOnly) {
    const auto url = parse_url("HTTPS://Example.COM:8443/a/b?q=1#f");
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->scheme, "https");
    EXPECT_EQ(url->host, "example.com");
    EXPECT_EQ(url->port, 8443);
    // Scheme and host come out in lower case, and 8443 is written because it is not the https
    // default.
    EXPECT_EQ(url->serialize(), "https://example.com:8443/a/b?q=1#f");
    EXPECT_EQ(parse_url("tavrin://auth/callback?code=x")->serialize(), "tavrin://auth/callback?code=x");
    // A scheme must begin with a letter, which rules out 1http; 99999 is above the largest port,
    // 65535; and a host may not contain a space.
    for (const char* bad : {"", "/relative", "1http://x", "http://x:99999/", "http://a b/"}) {
        EXPECT_FALSE(parse_url(bad).has_value()) << bad;
    }
    EXPECT_THROW(parse_url_or_throw("nope"), std::invalid_argument);
}

TEST(AppContext, AssemblesEveryPartWithoutCopyingAssets) {
    const AppContext context = build_app_context();
    EXPECT_EQ(context.config.product_name, "Tavrin AI");
    EXPECT_EQ(context.package.version.to_string(), "0.1.4");
    EXPECT_FALSE(context.app_icon.has_value());
    EXPECT_EQ(context.default_window_icon.width, 32u);
    EXPECT_EQ(context.default_window_icon.height, 32u);
    // 32 * 32 pixels of four bytes each give 4096.
    EXPECT_EQ(context.default_window_icon.size(), 4096u);
    EXPECT_EQ(context.default_window_icon.rgba, default_window_icon().rgba);  // borrowed, not copied
    EXPECT_EQ(context.permissions.allowed_commands.size(), 112u);
    EXPECT_EQ(context.permissions.catalogues.size(), 18u);
    EXPECT_EQ(context.permissions.global_scopes.size(), 2u);
    // Equal addresses show that both tables view the same entries; equal contents would not rule
    // out a copy.
    EXPECT_EQ(context.assets.entries().data(), EmbeddedAssetTable(embedded_asset_data()).entries().data());
    EXPECT_TRUE(context.plugin_page_scripts.empty());
}

// The update service: manifest, versions, signatures, and the plugin's commands over a fake network.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sodium.h>

#include "fake_platform.hpp"
#include "ipc_request.hpp"
#include "minisign_keys.hpp"
#include "tavrin/windowshell/app.hpp"
#include "tavrin/windowshell/error.hpp"
#include "tavrin/windowshell/plugins.hpp"
#include "tavrin/windowshell/updates.hpp"

using namespace tavrin;
using test_support::FakePlatform;
using test_support::MinisignKey;
using ::testing::HasSubstr;

namespace {

// Tests the update path from the bottom up: first manifest parsing, version order and signature
// checking as plain functions, then the updater plugin's commands through an App. In the plugin
// tests the double's http table plays the network: a test publishes a manifest and a package
// there, sends a check command, and hands the rid from its answer to the download command.
// Installed packages and scripts sent to the page are recorded by the double, so a test can prove
// that a failed step installed nothing. Signatures come from keys made in the test, and the
// matching public key is written into the configuration before the App is built.
std::string manifest_error(const std::string& body) {
    try {
        // Uses the more permissive transport setting, so a refused address in the table below is
        // refused under both settings. An exception other than ShellError escapes and fails the
        // test.
        shell::parse_release_manifest(body, "linux-x86_64", config::UpdateTransports::HttpsOrLoopbackHttp);
    } catch (const shell::ShellError& error) { return error.what(); }
    return "";
}

}  // namespace

TEST(ReleaseManifest, PlatformEntryOrTopLevelPackage) {
    // The entry for another platform comes first in the document, so taking the first entry
    // instead of the named one would be noticed.
    const auto by_platform = shell::parse_release_manifest(
        R"({"version":"v0.2.0","notes":"Fixes","pub_date":"2025-02-01T10:00:00Z","platforms":{
            "windows-x86_64":{"url":"https://u/w.exe","signature":"sw"},
            "linux-x86_64":{"url":"https://u/l","signature":"sl"}}})",
        "linux-x86_64", config::UpdateTransports::HttpsOnly);
    // The leading "v" is accepted and dropped from the parsed version, while version_text keeps
    // the text as published.
    EXPECT_EQ(by_platform.version.to_string(), "0.2.0");
    EXPECT_EQ(by_platform.version_text, "v0.2.0");
    EXPECT_EQ(by_platform.url, "https://u/l");
    EXPECT_EQ(by_platform.signature, "sl");
    EXPECT_EQ(by_platform.notes, "Fixes");
    EXPECT_EQ(by_platform.pub_date, "2025-02-01T10:00:00Z");

    // Without a platforms object the url and signature at the top level are used.
    const std::string loopback = R"({"version":"1.0.0","url":"http://127.0.0.1:9/p","signature":"s"})";
    const auto top =
        shell::parse_release_manifest(loopback, "linux-x86_64", config::UpdateTransports::HttpsOrLoopbackHttp);
    EXPECT_EQ(top.url, "http://127.0.0.1:9/p");
    // Missing notes stay absent instead of becoming an empty text.
    EXPECT_FALSE(top.notes.has_value());
    // The same document is refused once plain HTTP to this machine is not allowed, so the address
    // of the package is checked and not just that of the manifest.
    EXPECT_THROW(shell::parse_release_manifest(loopback, "linux-x86_64", config::UpdateTransports::HttpsOnly),
                 shell::ShellError);
}

TEST(ReleaseManifest, RefusesWhatItCannotUse) {
    // Each document has one defect, paired with a part of the message it must cause. When a
    // platforms object exists but lacks this platform, parsing ends with an error.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"not json", "the update manifest is not valid JSON"},
        {"[1]", "the update manifest is not a JSON object"},
        {R"({"url":"https://u","signature":"s"})", "the update manifest has no version"},
        {R"({"version":"one","url":"https://u","signature":"s"})", "not a semantic version"},
        {R"({"version":"1.0.0","platforms":{"windows-x86_64":{"url":"https://u","signature":"s"}}})",
         "no package for the platform linux-x86_64"},
        {R"({"version":"1.0.0","platforms":{"linux-x86_64":{"url":"https://u"}}})",
         "no signature for the platform linux-x86_64"},
        {R"({"version":"1.0.0","url":"https://u"})", "has no signature"},
        {R"({"version":"1.0.0","url":"http://example.com/p","signature":"s"})", "not an HTTPS address"},
        {R"({"version":"1.0.0","url":"file:///etc/passwd","signature":"s"})", "not an HTTPS address"},
        {R"({"version":"1.0.0","notes":7,"url":"https://u","signature":"s"})", "notes is not a text"},
    };
    for (const auto& [body, message] : cases) EXPECT_THAT(manifest_error(body), HasSubstr(message)) << body;
}

TEST(SemVerOrder, ComparesByPrecedence) {
    // The third value is the exact result expected for the first version against the second. The
    // pairs cover the places where comparing text goes wrong: 0.10.0 is above 0.9.0, alpha.2 is
    // below alpha.10 because numeric parts compare as numbers, a pre-release is below its release,
    // and build data does not count.
    const std::vector<std::tuple<const char*, const char*, int>> cases{
        {"0.1.4", "0.1.4", 0},
        {"0.1.5", "0.1.4", 1},
        {"0.2.0", "0.1.9", 1},
        {"1.0.0", "0.99.99", 1},
        {"0.1.4-beta", "0.1.4", -1},
        {"0.1.4-alpha", "0.1.4-beta", -1},
        {"1.0.0-alpha.1", "1.0.0-alpha", 1},
        {"1.0.0-alpha.2", "1.0.0-alpha.10", -1},
        {"1.0.0-1", "1.0.0-a", -1},
        {"1.0.0+build.5", "1.0.0", 0},
        {"0.10.0", "0.9.0", 1},
    };
    for (const auto& [a, b, order] : cases) {
        EXPECT_EQ(config::compare_semver(config::parse_semver(a), config::parse_semver(b)), order) << a << " vs " << b;
    }
}

// Changes one input at a time, the package, the signature line, the trusted comment, then the key,
// so each error text belongs to a single cause. A result of nullopt means accepted; otherwise the
// result is the reason.
TEST(Minisign, VerifiesOnlyTheSignedPackageWithItsKey) {
    const MinisignKey key;
    const MinisignKey other;
    const std::string package = "#!/bin/sh\necho new version\n";
    const std::string signature = key.sign(package);
    // The span only views the string's memory, so the string passed in must outlive the call that
    // uses it.
    const auto bytes = [](const std::string& s) {
        return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
    };
    EXPECT_EQ(shell::verify_minisign(bytes(package), signature, key.public_key_setting()), std::nullopt);

    std::string tampered = package;
    // Flips the lowest bit of the fourth byte, turning the "b" of "/bin" into "c". The length
    // stays the same, so the content alone gives the change away.
    tampered[3] ^= 1;
    EXPECT_EQ(shell::verify_minisign(bytes(tampered), signature, key.public_key_setting()),
              "the signature does not match the package");

    // A changed signature line, and a changed trusted comment.
    std::string sig_text;
    {
        // Base64 turns 4 characters into at most 3 bytes, so a buffer as long as the input is
        // large enough. The real length comes back in size and trims the text below.
        std::vector<unsigned char> decoded(signature.size());
        std::size_t size = 0;
        sodium_base642bin(decoded.data(), decoded.size(), signature.data(), signature.size(), nullptr, &size, nullptr,
                          sodium_base64_VARIANT_ORIGINAL);
        sig_text.assign(decoded.begin(), decoded.begin() + static_cast<long>(size));
    }
    std::string bad_signature = sig_text;
    // The second line of a minisign signature holds the Base64 data; the first is an untrusted
    // comment.
    const auto line2 = bad_signature.find('\n') + 1;
    // The choice between A and B guarantees a real change that is still valid Base64. The first 10
    // bytes, algorithm and key id, take up characters 0 to 13, so character 20 falls into the
    // signature bytes and the key still appears to match.
    bad_signature[line2 + 20] = bad_signature[line2 + 20] == 'A' ? 'B' : 'A';
    EXPECT_TRUE(shell::verify_minisign(bytes(package), bad_signature, key.public_key_setting()).has_value());
    std::string bad_comment = sig_text;
    // Both texts are 20 characters long, so nothing else moves. The package signature itself
    // remains valid; it is the second signature, which covers the trusted comment, that no longer
    // fits.
    bad_comment.replace(bad_comment.find("timestamp:1700000000"), 20, "timestamp:1800000000");
    EXPECT_EQ(shell::verify_minisign(bytes(package), bad_comment, key.public_key_setting()),
              "the signature's trusted comment was altered");
    // The raw file text is accepted as well as its Base64 form.
    EXPECT_EQ(shell::verify_minisign(bytes(package), sig_text, key.public_key_setting()), std::nullopt);

    // The package and its signature belong together here, but the key differs, and that gets its
    // own message rather than the one for altered content.
    EXPECT_EQ(shell::verify_minisign(bytes(package), signature, other.public_key_setting()),
              "the signature was made with another key than the update public key");
    EXPECT_EQ(shell::verify_minisign(bytes(package), "garbage", key.public_key_setting()),
              "the signature is not a minisign signature");
    EXPECT_EQ(shell::verify_minisign(bytes(package), signature, "garbage"),
              "the update public key is not a minisign public key");
}

namespace {

// Both addresses serve as keys into the double's http table; no request leaves the process.
constexpr const char* kEndpoint = "https://releases.test/desktop/latest.json";
constexpr const char* kPackageUrl = "https://releases.test/desktop/tavrin-ai-0.2.0";

// Sets up an App with just the updater plugin and a signing key of its own for each test.
class UpdaterTest : public ::testing::Test {
protected:
    // The endpoint is a parameter so that a derived fixture can start with an address the updater
    // should refuse.
    explicit UpdaterTest(std::string endpoint = kEndpoint) {
        auto owned = std::make_unique<FakePlatform>();
        platform = owned.get();
        auto context = config::AppContext{config::build_app_config(),
                                          config::build_package_descriptor(),
                                          std::nullopt,
                                          config::default_window_icon(),
                                          config::build_permission_tables(),
                                          config::EmbeddedAssetTable(config::embedded_asset_data()),
                                          {}};
        // Replaces the built-in updater settings with the test's endpoint and public key. This has
        // to happen before the context is moved into the App.
        context.config.plugins["updater"] = {{"endpoints", {endpoint}}, {"pubkey", key.public_key_setting()}};
        app = std::make_unique<shell::App>(std::move(context), std::move(owned));
        app->add_plugin(shell::make_updater_plugin());
        app->create_window(app->context().config.windows.at(0));
    }

    // Puts a manifest and its package on the fake network. The signature is passed in separately,
    // so a test can publish one that does not belong to the package.
    void publish(const std::string& version, const std::string& package, const std::string& signature) {
        platform->http[kEndpoint] = {
            200, nlohmann::json{{"version", version},
                                {"notes", "Faster search"},
                                {"pub_date", "2025-02-01T10:00:00Z"},
                                {"platforms", {{"linux-x86_64", {{"url", kPackageUrl}, {"signature", signature}}}}}}
                     .dump()};
        // The third value is the announced length, which a test can set apart from the bytes
        // actually delivered.
        platform->http[kPackageUrl] = {200, package, package.size()};
    }

    struct Answer {
        int status;
        std::string text;
    };
    // Sends a command, then runs the platform's queued work before reading the answer. Update
    // commands finish through network callbacks, so without drain the answer could still be empty.
    Answer call(const std::string& command, const nlohmann::json& args) {
        std::optional<shell::SchemeResponse> answer;
        platform->windows.at(0)->handlers.on_scheme_request(
            test_support::ipc_request(command, args.dump(), {{"content-type", "application/json"}}, "app://localhost/"),
            [&](shell::SchemeResponse r) { answer = std::move(r); });
        platform->drain();
        EXPECT_TRUE(answer.has_value());
        return {answer->status, std::string(answer->body.begin(), answer->body.end())};
    }
    // The channel messages the page received, in order.
    std::vector<nlohmann::json> channel_messages(std::uint32_t callback) {
        std::vector<nlohmann::json> out;
        // The comma after the number keeps callback 7 from matching a script for callback 70.
        const std::string prefix = "dispatch(" + std::to_string(callback) + ",";
        for (const auto& script : platform->windows.at(0)->scripts) {
            const auto at = script.find(prefix);
            if (at == std::string::npos) continue;
            // What follows the prefix is the JSON message and two closing characters, which are
            // cut off before parsing.
            const std::string json = script.substr(at + prefix.size(), script.size() - at - prefix.size() - 2);
            out.push_back(nlohmann::json::parse(json));
        }
        return out;
    }

    MinisignKey key;
    FakePlatform* platform;
    std::unique_ptr<shell::App> app;
};

}  // namespace

// The whole successful path. The rid in the check's answer ties the download to the update that
// was found, and the channel number in onEvent selects the scripts that are read back.
TEST_F(UpdaterTest, FindsDownloadsVerifiesAndInstallsANewerVersion) {
    const std::string package = "new program bytes";
    publish("0.2.0", package, key.sign(package));
    const auto found = call("plugin:updater|check", nlohmann::json::object());
    ASSERT_EQ(found.status, 200) << found.text;
    const auto info = nlohmann::json::parse(found.text);
    // The running version comes from the app's own configuration; the other fields repeat the
    // published manifest.
    EXPECT_EQ(info["currentVersion"], "0.1.4");
    EXPECT_EQ(info["version"], "0.2.0");
    EXPECT_EQ(info["date"], "2025-02-01T10:00:00Z");
    EXPECT_EQ(info["body"], "Faster search");
    EXPECT_EQ(info["rawJson"]["notes"], "Faster search");

    const auto done = call("plugin:updater|download_and_install", {{"onEvent", "__CHANNEL__:7"}, {"rid", info["rid"]}});
    EXPECT_EQ(done.status, 200) << done.text;
    ASSERT_EQ(platform->installed.size(), 1u);
    EXPECT_EQ(std::string(platform->installed[0].begin(), platform->installed[0].end()), package);

    const auto messages = channel_messages(7);
    // At least Started, one Progress, Finished and the end marker.
    ASSERT_GE(messages.size(), 4u);
    // "new program bytes" is 17 bytes long, the length announced for the package.
    EXPECT_EQ(messages.front()["message"], (nlohmann::json{{"event", "Started"}, {"data", {{"contentLength", 17}}}}));
    std::size_t received = 0;
    // Skips the first message and the last two. Writing i + 2 < size instead of subtracting avoids
    // wrapping below zero on an unsigned size.
    for (std::size_t i = 1; i + 2 < messages.size(); ++i) {
        EXPECT_EQ(messages[i]["message"]["event"], "Progress");
        received += messages[i]["message"]["data"]["chunkLength"].get<std::size_t>();
    }
    // The package may arrive in any number of pieces, so the test adds up their lengths instead of
    // expecting a certain split.
    EXPECT_EQ(received, package.size());
    EXPECT_EQ(messages[messages.size() - 2]["message"]["event"], "Finished");
    EXPECT_EQ(messages.back()["end"], true);
    // The index counts from 0 without gaps and includes the end marker, so the page can put
    // messages in order.
    for (std::size_t i = 0; i < messages.size(); ++i) EXPECT_EQ(messages[i]["index"], i);
}

// The app is at 0.1.4. The same version, its release candidate, which ranks below it, and a 204
// without a body all count as no update, which is null and not an error.
TEST_F(UpdaterTest, NothingNewerOrNothingPublishedAnswersNull) {
    publish("0.1.4", "x", key.sign("x"));
    EXPECT_EQ(call("plugin:updater|check", nlohmann::json::object()).text, "null");
    publish("0.1.4-rc.1", "x", key.sign("x"));
    EXPECT_EQ(call("plugin:updater|check", nlohmann::json::object()).text, "null");
    platform->http[kEndpoint] = {204, ""};
    EXPECT_EQ(call("plugin:updater|check", nlohmann::json::object()).text, "null");
}

TEST_F(UpdaterTest, RefusesAPackageThatDoesNotVerify) {
    const MinisignKey stranger;
    // The first signature has the right key but covers other bytes; the second covers the right
    // bytes but comes from another key. The check still succeeds in both cases, because the
    // signature is tested after the download.
    for (const auto& signature : {key.sign("other bytes"), stranger.sign("new program")}) {
        publish("0.2.0", "new program", signature);
        const auto rid = nlohmann::json::parse(call("plugin:updater|check", nlohmann::json::object()).text)["rid"];
        const auto refused = call("plugin:updater|download_and_install", {{"onEvent", "__CHANNEL__:3"}, {"rid", rid}});
        EXPECT_EQ(refused.status, 400);
        EXPECT_THAT(refused.text, HasSubstr("signature does not verify"));
        // The refused download leaves nothing behind that a separate install command could use
        // with the same rid.
        EXPECT_EQ(call("plugin:updater|install", {{"rid", rid}}).text,
                  "the update has not been downloaded and verified");
    }
    EXPECT_TRUE(platform->installed.empty());
}

TEST_F(UpdaterTest, NetworkAndManifestFailuresAreReported) {
    // Nothing has been published yet, so the double has no entry for the endpoint and reports a
    // failed connection.
    EXPECT_THAT(call("plugin:updater|check", nlohmann::json::object()).text,
                HasSubstr("could not fetch the update manifest: Could not connect"));
    platform->http[kEndpoint] = {200, "<html>not json</html>"};
    EXPECT_EQ(call("plugin:updater|check", nlohmann::json::object()).text, "the update manifest is not valid JSON");
    platform->http[kEndpoint] = {500, "oops"};
    EXPECT_EQ(call("plugin:updater|check", nlohmann::json::object()).text, "the update server answered 500");
    platform->http[kEndpoint] = {
        200, R"({"version":"0.2.0","platforms":{"windows-x86_64":{"url":"https://x","signature":"s"}}})"};
    EXPECT_THAT(call("plugin:updater|check", nlohmann::json::object()).text, HasSubstr("no package for the platform"));

    // A download cut half-way is an error, and nothing is installed.
    const std::string package = "complete package";
    publish("0.2.0", package, key.sign(package));
    const auto rid = nlohmann::json::parse(call("plugin:updater|check", nlohmann::json::object()).text)["rid"];
    // Delivers "complete", 8 of the 16 announced bytes, followed by a connection error.
    platform->http[kPackageUrl] = {200, package.substr(0, 8), package.size(), "Connection terminated unexpectedly"};
    EXPECT_THAT(call("plugin:updater|download_and_install", {{"rid", rid}}).text,
                HasSubstr("the download of the update failed: Connection terminated unexpectedly"));
    EXPECT_EQ(call("plugin:updater|download_and_install", {{"rid", 999}}).text, "no update with the handle 999");
    // onEvent may be left out, as in the call above, but a value that names no channel is refused
    // before any download.
    EXPECT_EQ(call("plugin:updater|download_and_install", {{"rid", rid}, {"onEvent", "nope"}}).text,
              "invalid argument onEvent");
    EXPECT_TRUE(platform->installed.empty());

    // Restores the full package, so the same rid now passes the download and the signature check
    // and fails at the install step. A failed download therefore does not use up the handle.
    platform->http[kPackageUrl] = {200, package, package.size()};
    platform->install_error = "Text file busy";
    EXPECT_EQ(call("plugin:updater|download_and_install", {{"rid", rid}}).text,
              "failed to install the update: Text file busy");
}

// Checks each address under both settings. HTTPS is accepted for any host, including this machine;
// plain HTTP needs the test setting and a loopback host.
TEST_F(UpdaterTest, HttpsOnlyInARelease_PlainHttpToThisMachineOnlyInABuildForTests) {
    using config::UpdateTransports;
    struct Case {
        const char* url;
        bool release;
        bool for_tests;
    };
    // The scheme and host compare without regard to case, and the host must match as a whole:
    // 127.0.0.1.evil.com starts like a loopback address but is a different host. "https:" has the
    // right scheme but names no host.
    const std::vector<Case> cases{
        {"https://releases.tavrin.ai/latest.json", true, true},
        {"https://127.0.0.1:8123/latest.json", true, true},
        {"http://127.0.0.1:8123/latest.json", false, true},
        {"http://localhost/latest.json", false, true},
        {"http://[::1]:8123/latest.json", false, true},
        {"HTTP://LOCALHOST/latest.json", false, true},
        {"http://releases.tavrin.ai/latest.json", false, false},
        {"http://127.0.0.1.evil.com/x", false, false},
        {"http://localhost.evil.com/x", false, false},
        {"ftp://x/y", false, false},
        {"file:///tmp/latest.json", false, false},
        {"https:", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shell::is_allowed_update_url(c.url, UpdateTransports::HttpsOnly), c.release) << c.url;
        EXPECT_EQ(shell::is_allowed_update_url(c.url, UpdateTransports::HttpsOrLoopbackHttp), c.for_tests) << c.url;
    }
}

#if !TAVRIN_PLAIN_HTTP_UPDATES
// These tests link the release settings: the updater refuses a plain-HTTP endpoint on this machine.
class LoopbackUpdaterTest : public UpdaterTest {
protected:
    // Static, so it exists before the object does and can be passed to the base constructor.
    static constexpr const char* kLocal = "http://127.0.0.1:8123/latest.json";
    LoopbackUpdaterTest() : UpdaterTest(kLocal) {}
};

TEST_F(LoopbackUpdaterTest, TheReleaseBuildRefusesPlainHttpToThisMachine) {
    // Stops at once if the test was linked with other settings, because the refusal below would
    // then not be expected.
    ASSERT_EQ(config::update_transports(), config::UpdateTransports::HttpsOnly);
    // The document is valid and offers a much newer version, so the refusal can be blamed on the
    // endpoint's address and not on a missing or unusable answer.
    platform->http[kLocal] = {200, R"({"version":"9.0.0","url":"https://u/p","signature":"s"})"};
    const auto found = call("plugin:updater|check", nlohmann::json::object());
    EXPECT_EQ(found.status, 400);
    EXPECT_EQ(found.text, std::string("the update endpoint is not an HTTPS address: ") + kLocal);
}
#endif

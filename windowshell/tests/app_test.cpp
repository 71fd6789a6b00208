/*
 * Exercises the shell through a fake platform, without a real window or web view. The fixture
 * builds an App from the built-in configuration, adds a spy plugin and opens one window; requests
 * enter through that window's scheme handler, and their answers come back through a callback.
 * Effects such as sent scripts, spawned processes and the quit flag are read from the fake
 * platform. The Builder tests take the start-up path instead, where ProcessExit marks the end of
 * the process.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fake_platform.hpp"
#include "ipc_request.hpp"
#include "tavrin/windowshell/builder.hpp"
#include "tavrin/windowshell/error.hpp"
#include "tavrin/windowshell/plugins.hpp"

using namespace tavrin;
using shell::SchemeRequest;
using shell::SchemeResponse;
using test_support::FakePlatform;
using test_support::ProcessExit;
using ::testing::HasSubstr;

namespace {

config::AppContext test_context() {
    return config::AppContext{config::build_app_config(),
                              config::build_package_descriptor(),
                              std::nullopt,
                              config::default_window_icon(),
                              config::build_permission_tables(),
                              config::EmbeddedAssetTable(config::embedded_asset_data()),
                              {}};
}

// Records what reaches it; stands in for a granted plugin.
class SpyPlugin final : public shell::Plugin {
public:
    explicit SpyPlugin(std::string name) : name_(std::move(name)) {}
    std::string name() const override { return name_; }
    void setup(shell::App&, const nlohmann::json& settings) override { setup_settings = settings; }
    shell::Handled invoke(shell::App&, const shell::InvokeRequest& request, const shell::Responder& respond) override {
        // Recorded before the throw below, so a failing call is counted too.
        calls.push_back(request.command);
        if (request.bytes()) last_bytes = *request.bytes();
        last_args = request.args();
        last_path_header = request.header("path");
        // Two command names have fixed roles: install fails by exception and download answers with
        // bytes. Any other command gets a JSON object.
        if (request.command == "install") throw shell::ShellError("it broke");
        if (request.command == "download") {
            respond.resolve(shell::Bytes{9, 8, 7});
            return shell::Handled::Yes;
        }
        respond.resolve(nlohmann::json{{"ok", true}});
        return shell::Handled::Yes;
    }
    std::vector<std::string> calls;
    shell::Bytes last_bytes;
    nlohmann::json last_args;
    nlohmann::json setup_settings;
    std::string last_path_header;

private:
    std::string name_;
};

// Opens the window "main" with one spy plugin for each test. The App takes ownership of the
// platform and the plugin, so platform and spy are plain pointers, taken before the move and
// usable only while app lives.
class AppTest : public ::testing::Test {
protected:
    AppTest() {
        auto owned = std::make_unique<FakePlatform>();
        platform = owned.get();
        app = std::make_unique<shell::App>(test_context(), std::move(owned));
        // The name "dialog" matters, because the tests rely on the configuration's grants for it:
        // save is allowed and open is refused.
        auto spy_plugin = std::make_unique<SpyPlugin>("dialog");
        spy = spy_plugin.get();
        app->add_plugin(std::move(spy_plugin));
        app->create_window(app->context().config.windows.at(0));
    }

    SchemeResponse request(SchemeRequest r) {
        // A test gives only what it wants to vary; an empty window or page stands for the app's
        // own page in "main".
        if (r.window.empty()) r.window = "main";
        if (r.page_uri.empty()) r.page_uri = "app://localhost/index.html";
        std::optional<SchemeResponse> answer;
        platform->windows.at(0)->handlers.on_scheme_request(
            r, [&](SchemeResponse response) { answer = std::move(response); });
        // The answer may come after the handler has returned, so the fake's queue is drained
        // before the answer is checked.
        platform->drain();
        EXPECT_TRUE(answer.has_value()) << r.uri;
        // A missing answer has already failed the check above; the empty response lets the test go
        // on instead of reading an empty optional.
        return answer.value_or(SchemeResponse{});
    }

    SchemeResponse get(const std::string& path) { return request({"GET", "app://localhost" + path, {}, {}, "", ""}); }

    SchemeResponse invoke(const std::string& command, std::string body = "{}",
                          std::map<std::string, std::string> headers = {{"content-type", "application/json"}},
                          std::string page = "", std::string window = "") {
        // Adds the app's own origin only if the test gave none, so a test can still send another.
        headers.try_emplace("origin", "app://localhost");
        auto r = test_support::ipc_request(command, body, std::move(headers), std::move(page));
        r.window = std::move(window);
        return request(std::move(r));
    }

    static std::string text(const SchemeResponse& r) { return {r.body.begin(), r.body.end()}; }

    FakePlatform* platform;
    std::unique_ptr<shell::App> app;
    SpyPlugin* spy;
};

}  // namespace

TEST_F(AppTest, ServesTheEmbeddedPageWithoutPolicyHeader) {
    const auto page = get("/");
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.headers.at("Content-Type"), "text/html");
    EXPECT_THAT(text(page), HasSubstr("Host probe"));
    EXPECT_FALSE(page.headers.contains("Content-Security-Policy"));
    // A path that names no asset gets the start page, with the query ignored, so addresses that
    // exist only inside the page can be loaded directly.
    EXPECT_EQ(text(get("/snip/abc?x=1")), text(page));
    EXPECT_EQ(get("/probe.js").headers.at("Content-Type"), "text/javascript");
    EXPECT_EQ(get("/add.wasm").headers.at("Content-Type"), "application/wasm");
    // An encoded NUL byte in the path must not turn into an error either.
    EXPECT_EQ(get("/%00").status, 200);

    EXPECT_EQ(request({"HEAD", "app://localhost/", {}, {}, "", ""}).body.size(), 0u);
    EXPECT_EQ(request({"PUT", "app://localhost/index.html", {}, {}, "", ""}).status, 405);
    EXPECT_EQ(request({"GET", "app://elsewhere/index.html", {}, {}, "", ""}).status, 404);
    // The host must match in full: "localhostile" begins with "localhost", so a mere prefix
    // comparison would fail here.
    EXPECT_EQ(request({"GET", "app://localhostile/index.html", {}, {}, "", ""}).status, 404);
}

TEST_F(AppTest, AnswersGrantedCommandsAsJson) {
    const auto version = invoke("plugin:app|version");
    EXPECT_EQ(version.status, 200);
    EXPECT_EQ(version.headers.at("Content-Type"), "application/json");
    // Texts travel as JSON, so the quotes are part of the body.
    EXPECT_EQ(text(version), "\"0.1.4\"");
    EXPECT_EQ(text(invoke("plugin:app|name")), "\"Tavrin AI\"");
    EXPECT_EQ(text(invoke("plugin:app|identifier")), "\"com.tavrin.ai\"");
    EXPECT_EQ(text(invoke("plugin:app|bundle_type")), "null");
    // An empty body is accepted in place of an empty object.
    EXPECT_EQ(text(invoke("plugin:app|version", "")), "\"0.1.4\"");
}

TEST_F(AppTest, RefusesBeforeAnyPluginCodeRuns) {
    const auto refused = invoke("plugin:dialog|open");
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(text(refused), "Command plugin:dialog|open not allowed by ACL");
    // save is granted, as the end of this test shows, but not to a page from another address.
    EXPECT_EQ(text(invoke("plugin:dialog|save", "{}", {{"content-type", "application/json"}}, "https://evil.example/")),
              "Command plugin:dialog|save not allowed by ACL");
    // A second window with another label may call nothing: every grant names "main".
    auto settings = app->context().config.windows.at(0);
    settings.label = "settings";
    app->create_window(settings);
    std::optional<SchemeResponse> other;
    // Calls the second window's handler directly. The request claims to come from "main", yet it
    // must be refused: what counts is the window that received the call, not the name the request
    // carries.
    platform->windows.at(1)->handlers.on_scheme_request(
        {"POST",
         "app://localhost/__tavrin_ipc__/plugin%3Adialog%7Csave",
         {{"content-type", "application/json"}, {std::string(shell::kIpcHeader), "1"}},
         {},
         "main",
         "app://localhost/index.html"},
        [&](SchemeResponse r) { other = std::move(r); });
    ASSERT_TRUE(other.has_value());
    EXPECT_EQ(text(*other), "Command plugin:dialog|save not allowed by ACL");
    EXPECT_TRUE(spy->calls.empty());

    // The same spy now receives a granted call. This shows that the empty list above comes from
    // the refusals and not from a spy that cannot be reached.
    EXPECT_EQ(invoke("plugin:dialog|save").status, 200);
    EXPECT_EQ(spy->calls, std::vector<std::string>{"save"});
}

TEST_F(AppTest, MalformedCallsAreRefusedAndReachNoPlugin) {
    // Cut-off JSON, an array, a bare string, and an object whose text holds a byte that is not
    // valid UTF-8.
    const std::vector<std::pair<std::string, std::string>> bad_bodies{
        {"{\"broken", "command arguments must be a JSON object"},
        {"[1,2]", "command arguments must be a JSON object"},
        {"\"text\"", "command arguments must be a JSON object"},
        {"{\"a\":\"\xff\"}", "command arguments must be a JSON object"},
    };
    for (const auto& [body, message] : bad_bodies) {
        const auto r = invoke("plugin:dialog|save", body);
        EXPECT_EQ(r.status, 400) << body;
        EXPECT_EQ(text(r), message);
    }
    // Names outside the form plugin:group|command, among them an empty group, an empty command, a
    // very long name and a trailing newline. They get 400 and not 403, so a malformed name is told
    // apart from a forbidden one.
    for (const std::string& command :
         std::vector<std::string>{"", "plugin:", "plugin:dialog", "plugin:|save", "plugin:dialog|", "dialog|save",
                                  std::string(10000, 'x'), "plugin:dialog|save\n"}) {
        EXPECT_EQ(invoke(command).status, 400) << command;
    }
    // %FF decodes to a byte that cannot occur in UTF-8, so the command name itself is malformed.
    EXPECT_EQ(request({"POST", "app://localhost/__tavrin_ipc__/plugin%3Adialog%7Csave%FF", {}, {}, "", ""}).status,
              400);
    // Even a granted command must be sent by POST.
    EXPECT_EQ(request({"GET", "app://localhost/__tavrin_ipc__/plugin%3Aapp%7Cversion", {}, {}, "", ""}).status, 405);
    EXPECT_TRUE(spy->calls.empty());
}

TEST_F(AppTest, RawBytesAndHeadersReachThePlugin) {
    // The explicit length 3 is needed: built from the literal alone, the string would end at the
    // leading zero byte and be empty.
    const auto r = invoke("plugin:dialog|save", std::string("\x00\x01\xff", 3),
                          {{"content-type", "application/octet-stream"}, {"path", "%2Ftmp%2Fa.png"}});
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(spy->last_bytes, (shell::Bytes{0, 1, 0xff}));
    // The header arrives still percent-encoded, so decoding is the plugin's task.
    EXPECT_EQ(spy->last_path_header, "%2Ftmp%2Fa.png");
    EXPECT_TRUE(spy->last_args.is_object() && spy->last_args.empty());
    // A call without a content type carries bytes too.
    invoke("plugin:dialog|save", "abc", {});
    EXPECT_EQ(spy->last_bytes, (shell::Bytes{'a', 'b', 'c'}));
}

TEST_F(AppTest, ByteAnswersPluginErrorsAndMissingCommands) {
    // A second spy under this name reaches the download and install branches, which the
    // configuration grants to "updater".
    app->add_plugin(std::make_unique<SpyPlugin>("updater"));
    const auto bytes = invoke("plugin:updater|download");
    EXPECT_EQ(bytes.status, 200);
    EXPECT_EQ(bytes.headers.at("Content-Type"), "application/octet-stream");
    EXPECT_EQ(bytes.body, (shell::Bytes{9, 8, 7}));
    const auto failed = invoke("plugin:updater|install");
    EXPECT_EQ(failed.status, 400);
    EXPECT_EQ(text(failed), "it broke");
    // Three failures stay apart: a plugin that throws gives 400 with its own text, a group this
    // host does not support gives 400 with a fixed text, and a plugin that was never added gives
    // 404.
    const auto missing = invoke("plugin:menu|new");
    EXPECT_EQ(missing.status, 400);
    EXPECT_EQ(text(missing), "Command plugin:menu|new is not supported by this host");
    const auto unregistered = invoke("plugin:opener|open_url", R"({"url":"https://x"})");
    EXPECT_EQ(unregistered.status, 404);
    EXPECT_EQ(text(unregistered), "plugin opener not found");
}

TEST_F(AppTest, PluginFailuresCarryTheirText) {
    const auto r = invoke("plugin:event|listen", R"({"event":"x"})");
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(text(r), "invalid argument handler");
    EXPECT_EQ(text(invoke("plugin:event|listen", R"({"event":"bad name","handler":1})")),
              "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.");
    // A negative number must fail like a missing one instead of wrapping round to a large handler
    // number.
    EXPECT_EQ(text(invoke("plugin:event|listen", R"({"event":"x","handler":-1})")), "invalid argument handler");
}

TEST_F(AppTest, EventsReachTheListeningPageUntilUnlisten) {
    auto& window = *platform->windows.at(0);
    const auto id =
        invoke("plugin:event|listen", R"({"event":"deep-link://new-url","target":{"kind":"Any"},"handler":7})");
    // Must stop the test on failure, because std::stoi would throw on an error text.
    ASSERT_EQ(id.status, 200);
    const int event_id = std::stoi(text(id));
    app->emit("deep-link://new-url", nlohmann::json::array({"tavrin://auth/callback?code=1"}));
    ASSERT_EQ(window.scripts.size(), 1u);
    EXPECT_EQ(window.scripts[0],
              "window.__TAVRIN_IPC__&&window.__TAVRIN_IPC__.dispatch(7,{\"event\":\"deep-link://new-url\",\"id\":" +
                  std::to_string(event_id) + ",\"payload\":[\"tavrin://auth/callback?code=1\"]});");

    invoke("plugin:event|emit", R"({"event":"other","payload":1})");
    EXPECT_EQ(window.scripts.size(), 1u);  // nobody listens to "other"

    // The count goes from 1 to 2 over these two calls: payload 2 reaches "main", while payload 3
    // names a window that does not exist and is delivered to nobody.
    invoke("plugin:event|emit_to",
           R"({"target":{"kind":"WebviewWindow","label":"main"},"event":"deep-link://new-url","payload":2})");
    invoke("plugin:event|emit_to",
           R"({"target":{"kind":"Window","label":"nope"},"event":"deep-link://new-url","payload":3})");
    EXPECT_EQ(window.scripts.size(), 2u);

    invoke("plugin:event|unlisten", R"({"event":"deep-link://new-url","eventId":)" + std::to_string(event_id) + "}");
    // With the listener gone, the same event adds no script and the count stays at 2.
    app->emit("deep-link://new-url", nullptr);
    EXPECT_EQ(window.scripts.size(), 2u);

    invoke("plugin:event|listen", R"({"event":"a","target":{"kind":"Any"},"handler":8})");
    window.handlers.on_page_load_started();  // a reload forgets the page's callbacks
    app->emit("a", nullptr);
    EXPECT_EQ(window.scripts.size(), 2u);
}

TEST(CallbackScript, IsAsciiWhateverThePayload) {
    // U+2028 was a line end inside older JavaScript string literals, so it must arrive escaped.
    // The last four bytes are one character beyond U+FFFF, which JSON escapes as a surrogate pair.
    const std::string script = shell::callback_script(3, {{"text", "</script>\u2028\xF0\x9F\x98\x80"}});
    for (unsigned char c : script) EXPECT_LT(c, 0x80);
    EXPECT_THAT(script, HasSubstr("\\u2028"));
}

TEST_F(AppTest, ClosingTheLastWindowEndsTheLoopWithZero) {
    // "main" is the only window the fixture opens, so closing it closes the last one.
    platform->windows.at(0)->close();
    platform->drain();
    EXPECT_TRUE(platform->quit_requested);
    EXPECT_EQ(app->exit_code(), 0);
    EXPECT_EQ(app->window("main"), nullptr);
}

TEST_F(AppTest, ProcessPluginExitsWithTheRequestedCode) {
    app->add_plugin(shell::make_process_plugin());
    // The call is still answered: exit records the code and asks the loop to quit, and does not
    // end the process inside the call.
    EXPECT_EQ(invoke("plugin:process|exit", R"({"code":7})").status, 200);
    EXPECT_TRUE(platform->quit_requested);
    EXPECT_EQ(app->exit_code(), 7);
}

TEST_F(AppTest, RestartStartsTheSameArgumentsAgainAndEndsWithZero) {
    platform->argv = {"/opt/tavrin/tavrin-ai", "tavrin://x"};
    app->add_plugin(shell::make_process_plugin());
    invoke("plugin:process|restart");
    // Must stop the test on failure, since the next line reads element 0.
    ASSERT_EQ(platform->spawned.size(), 1u);
    // The program's own path, argv[0], is not among the arguments: of the two entries only the
    // link is passed on.
    EXPECT_EQ(platform->spawned[0], std::vector<std::string>{"tavrin://x"});
    EXPECT_EQ(app->exit_code(), 0);
    EXPECT_TRUE(platform->quit_requested);
}

TEST_F(AppTest, PluginsGetTheirSettingsAndUniqueNames) {
    auto updater = std::make_unique<SpyPlugin>("updater");
    SpyPlugin* spy_updater = updater.get();
    app->add_plugin(std::move(updater));
    // Settings are looked up in the configuration by plugin name and handed to setup while the
    // plugin is being added.
    EXPECT_TRUE(spy_updater->setup_settings.contains("pubkey"));
    EXPECT_TRUE(spy->setup_settings.is_null());  // "dialog" has no settings
    // The fixture has already added a "dialog" plugin. Commands are addressed by plugin name, so a
    // second one must be refused.
    EXPECT_THROW(app->add_plugin(std::make_unique<SpyPlugin>("dialog")), shell::ShellError);
}

TEST(Builder, CreatesWindowMainThenCallsTheSetupHookOnce) {
    auto owned = std::make_unique<FakePlatform>();
    FakePlatform* platform = owned.get();
    std::vector<std::string> order;
    shell::Builder builder;
    builder.setup([&](shell::App& app) {
        // Notes whether the window exists at the moment the hook runs, which is what the order
        // check below relies on.
        order.push_back(app.window("main") ? "setup after main" : "setup without main");
        // Asks for the end from within the hook, so that run does not go on waiting for events.
        app.exit(0);
    });
    try {
        builder.run(test_context(), std::move(owned));
    } catch (const ProcessExit& exit) { EXPECT_EQ(exit.code, 0); }
    // Comparing the whole vector checks two things: the window came first, and the hook ran
    // exactly once.
    EXPECT_EQ(order, std::vector<std::string>{"setup after main"});
    ASSERT_EQ(platform->windows.size(), 1u);
    const auto& spec = platform->windows[0]->spec;
    EXPECT_EQ(spec.settings.title, "Tavrin AI");
    EXPECT_EQ(spec.settings.width, 1280);
    EXPECT_EQ(spec.settings.height, 800);
    EXPECT_EQ(spec.settings.min_width, 350);
    EXPECT_EQ(spec.start_uri, "app://localhost/");
    EXPECT_EQ(spec.scheme, "app");
    EXPECT_THAT(spec.init_script, HasSubstr("__TAVRIN_IPC__"));
    EXPECT_THAT(spec.init_script, HasSubstr("__TAVRIN_DESKTOP__"));
    EXPECT_EQ(spec.data_directory.filename(), "com.tavrin.ai");
    EXPECT_EQ(spec.icon.size(), 4096u);
    EXPECT_TRUE(platform->out.empty());
}

TEST(Builder, SetupFailureIsFatalWithItsText) {
    auto owned = std::make_unique<FakePlatform>();
    FakePlatform* platform = owned.get();
    shell::Builder builder;
    builder.setup([](shell::App&) { throw shell::ShellError("the registry refused the keys"); });
    // Starts at a value that is not expected, so a run that returns without ProcessExit fails the
    // check on the code.
    int code = -1;
    try {
        builder.run(test_context(), std::move(owned));
    } catch (const ProcessExit& exit) { code = exit.code; }
    EXPECT_EQ(code, 101);
    EXPECT_THAT(platform->err, HasSubstr("Failed to setup app: the registry refused the keys\n"));
    EXPECT_THAT(platform->err, HasSubstr("thread 'main' failed at "));
}

TEST(Builder, WindowCreationFailureIsFatal) {
    auto owned = std::make_unique<FakePlatform>();
    FakePlatform* platform = owned.get();
    // Makes the window fail before any hook could run. The failure is reported with the same code
    // and the same leading text as one from the setup hook.
    platform->window_error = "no web view runtime";
    int code = -1;
    try {
        shell::Builder().run(test_context(), std::move(owned));
    } catch (const ProcessExit& exit) { code = exit.code; }
    EXPECT_EQ(code, 101);
    EXPECT_THAT(platform->err, HasSubstr("Failed to setup app: no web view runtime"));
}

TEST(Builder, InitFailureThrowsBeforeTheLoop) {
    auto owned = std::make_unique<FakePlatform>();
    FakePlatform* platform = owned.get();
    platform->init_error = "cannot open the display";
    // A failed init leaves run as an exception the caller can catch, unlike the set-up failures
    // above, which end the process with code 101.
    EXPECT_THROW(shell::Builder().run(test_context(), std::move(owned)), std::runtime_error);
    EXPECT_FALSE(platform->ran);
}

/*
 * Checks how messages and events get from native code to page listeners. The channel tests capture
 * what is sent through a callback, and the hub tests look at which listeners would receive an
 * event. The deep-link tests go end to end: a fake platform is handed to an App, the plugin is
 * added, window `main` is created and a listener registered, and then launch arguments are fed in.
 * The result is read from the scripts recorded by the fake window and from the plugin's state.
 */
#include <gtest/gtest.h>

#include "fake_platform.hpp"
#include "tavrin/windowshell/app.hpp"
#include "tavrin/windowshell/channel.hpp"
#include "tavrin/windowshell/plugins.hpp"

using namespace tavrin;
using shell::Channel;

TEST(Channel, SendsIndexedMessagesThenOneEndMarker) {
    std::vector<nlohmann::json> sent;
    Channel channel(12, [&](std::uint32_t callback, const nlohmann::json& message) {
        EXPECT_EQ(callback, 12u);
        sent.push_back(message);
    });
    channel.send({{"event", "Started"}, {"data", {{"contentLength", 10}}}});
    channel.send({{"event", "Progress"}, {"data", {{"chunkLength", 10}}}});
    channel.close();
    // Closing is final: this send and the second close produce no message, so the count below
    // stays at three. The end marker takes the next index, 2, after the two messages numbered 0
    // and 1.
    channel.send("late");
    channel.close();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0],
              nlohmann::json::parse(R"({"index":0,"message":{"event":"Started","data":{"contentLength":10}}})"));
    EXPECT_EQ(sent[1]["index"], 1);
    EXPECT_EQ(sent[2], nlohmann::json::parse(R"({"index":2,"end":true})"));
}

TEST(Channel, ReadsOnlyWellFormedReferences) {
    EXPECT_EQ(Channel::parse_reference("__CHANNEL__:42"), 42u);
    // A reference must be a string with the exact prefix followed by digits alone. 99999999999 is
    // all digits but exceeds 4294967295, the largest 32-bit callback id, so it must be refused and
    // not wrapped.
    for (const nlohmann::json& bad : {nlohmann::json("__CHANNEL__:"), nlohmann::json("__CHANNEL__:4x"),
                                      nlohmann::json("__CHANNEL__:-1"), nlohmann::json("__CHANNEL__:99999999999"),
                                      nlohmann::json("channel:1"), nlohmann::json(42), nlohmann::json(nullptr)}) {
        EXPECT_FALSE(Channel::parse_reference(bad).has_value()) << bad;
    }
}

TEST(EventHub, DeliversByEventAndWindow) {
    shell::EventHub hub;
    const auto a = hub.listen("deep-link://new-url", "main", 1);
    const auto b = hub.listen("deep-link://new-url", "other", 2);
    hub.listen("x", "main", 3);
    EXPECT_NE(a, b);
    // Without a window argument the event goes to its listeners in both windows; the listener for
    // "x" is not counted. Naming `main` then narrows the two deliveries to one.
    EXPECT_EQ(hub.deliveries("deep-link://new-url", 1).size(), 2u);
    const auto only_main = hub.deliveries("deep-link://new-url", 1, std::string("main"));
    ASSERT_EQ(only_main.size(), 1u);
    EXPECT_EQ(only_main[0].message, nlohmann::json::parse(R"({"event":"deep-link://new-url","id":1,"payload":1})"));
    hub.unlisten("x", a);  // the wrong event name leaves it alone
    EXPECT_EQ(hub.size(), 3u);
    hub.unlisten("deep-link://new-url", a);
    // Three listeners remain before these two removals. The first takes out a, forgetting `main`
    // takes out the "x" listener, and the one in `other` is left.
    hub.forget_window("main");
    EXPECT_EQ(hub.size(), 1u);
}

TEST(EventHub, EventNames) {
    // Letters, digits and the characters - / : _ pass. The empty name, a space, a dot, a quote and
    // a non-ASCII letter do not.
    for (const char* good : {"deep-link://new-url", "a_b-c:d/e", "X9"}) EXPECT_TRUE(shell::is_valid_event_name(good));
    for (const char* bad : {"", "a b", "a.b", "a\"b", "ä"}) EXPECT_FALSE(shell::is_valid_event_name(bad));
}

TEST(DeepLinkState, OneUrlOfTheSchemeBecomesTheEvent) {
    auto owned = std::make_unique<test_support::FakePlatform>();
    // The App takes ownership below, so this plain pointer is kept to inspect the double and is
    // valid only while the App lives.
    test_support::FakePlatform* platform = owned.get();
    shell::App app(config::AppContext{config::build_app_config(),
                                      config::build_package_descriptor(),
                                      std::nullopt,
                                      config::default_window_icon(),
                                      config::build_permission_tables(),
                                      config::EmbeddedAssetTable(config::embedded_asset_data()),
                                      {}},
                   std::move(owned));
    app.add_plugin(shell::make_deep_link_plugin());
    app.create_window(app.context().config.windows.at(0));
    app.events().listen("deep-link://new-url", "main", 5);
    auto* state = app.state<shell::DeepLinkState>();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->schemes(), std::vector<std::string>{"tavrin"});

    // The first argument is the program path. No URL, two URLs, a foreign scheme and unparsable
    // text must each leave both the page and the stored state untouched.
    state->handle_arguments(app, {"/opt/tavrin-ai"});
    state->handle_arguments(app, {"/opt/tavrin-ai", "tavrin://a", "tavrin://b"});
    state->handle_arguments(app, {"/opt/tavrin-ai", "https://example.com"});
    state->handle_arguments(app, {"/opt/tavrin-ai", "not a url"});
    EXPECT_TRUE(platform->windows[0]->scripts.empty());
    EXPECT_TRUE(state->current().empty());

    state->handle_arguments(app, {"/opt/tavrin-ai", "TAVRIN://auth/callback?code=abc"});
    ASSERT_EQ(platform->windows[0]->scripts.size(), 1u);
    // The payload is an array even for a single URL, and the scheme arrives in lower case although
    // it was typed in capitals.
    EXPECT_NE(platform->windows[0]->scripts[0].find(R"("payload":["tavrin://auth/callback?code=abc"])"),
              std::string::npos);
    EXPECT_EQ(state->current(), std::vector<std::string>{"tavrin://auth/callback?code=abc"});
}

TEST(DeepLinkState, ArgumentListsAsTheyReachThePage) {
    struct Case {
        std::vector<std::string> arguments;
        const char* emitted;  // nullptr: no event
    };
    // Accepted URLs reach the page in normalized form. Outer whitespace is trimmed, an inner space
    // in the query becomes %20, auth/x/../callback collapses to auth/callback, and the bytes C3 A9
    // become %C3%A9. Only the scheme is lowercased: Auth/Callback keeps its capitals. A space in
    // the host makes the URL invalid, so nothing is emitted.
    const Case cases[] = {
        {{"/opt/tavrin-ai"}, nullptr},
        {{"/opt/tavrin-ai", "tavrin://auth/callback?code=a", "tavrin://b"}, nullptr},
        {{"/opt/tavrin-ai", "callback?code=a"}, nullptr},
        {{"/opt/tavrin-ai", "https://example.com/?code=a"}, nullptr},
        {{"/opt/tavrin-ai", "tavrin://a b/"}, nullptr},
        {{"/opt/tavrin-ai", "tavrin://auth/callback?code=a"}, "tavrin://auth/callback?code=a"},
        {{"/opt/tavrin-ai", "Tavrin://Auth/Callback?code=a"}, "tavrin://Auth/Callback?code=a"},
        {{"/opt/tavrin-ai", " tavrin://auth/callback?code=a b\n"}, "tavrin://auth/callback?code=a%20b"},
        {{"/opt/tavrin-ai", "tavrin://auth/x/../callback?code=\xC3\xA9#f"}, "tavrin://auth/callback?code=%C3%A9#f"},
        {{"/opt/tavrin-ai", "tavrin:callback?code=a"}, "tavrin:callback?code=a"},
    };
    for (const auto& [arguments, emitted] : cases) {
        // A fresh App and platform for each case keep scripts and the current URL of one case from
        // satisfying the checks of the next.
        auto owned = std::make_unique<test_support::FakePlatform>();
        test_support::FakePlatform* platform = owned.get();
        shell::App app(config::AppContext{config::build_app_config(),
                                          config::build_package_descriptor(),
                                          std::nullopt,
                                          config::default_window_icon(),
                                          config::build_permission_tables(),
                                          config::EmbeddedAssetTable(config::embedded_asset_data()),
                                          {}},
                       std::move(owned));
        app.add_plugin(shell::make_deep_link_plugin());
        app.create_window(app.context().config.windows.at(0));
        app.events().listen("deep-link://new-url", "main", 5);
        auto* state = app.state<shell::DeepLinkState>();
        state->handle_arguments(app, arguments);
        const std::string label = arguments.size() > 1 ? arguments[1] : "(none)";
        if (!emitted) {
            EXPECT_TRUE(platform->windows[0]->scripts.empty()) << label;
            EXPECT_TRUE(state->current().empty()) << label;
            continue;
        }
        ASSERT_EQ(platform->windows[0]->scripts.size(), 1u) << label;
        EXPECT_NE(platform->windows[0]->scripts[0].find("\"payload\":[\"" + std::string(emitted) + "\"]"),
                  std::string::npos)
            << label << ": " << platform->windows[0]->scripts[0];
        EXPECT_EQ(state->current(), std::vector<std::string>{emitted}) << label;
    }
}

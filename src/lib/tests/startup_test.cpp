// Start-up order and exit paths of `run`, with a platform double and real or failing threads.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include "fake_platform.hpp"
#include "lib/lib.hpp"
#include "tavrin/windowshell/plugins.hpp"

using namespace tavrin;
using test_support::FakePlatform;
using test_support::ProcessExit;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Uses the generated configuration rather than invented values, so the tests can expect its scheme
// tavrin and its identifier com.tavrin.ai.
config::AppContext probe_context() {
    return config::AppContext{config::build_app_config(),
                              config::build_package_descriptor(),
                              std::nullopt,
                              config::default_window_icon(),
                              config::build_permission_tables(),
                              config::EmbeddedAssetTable(config::embedded_asset_data()),
                              {}};
}

class FailingLauncher final : public shell::ThreadLauncher {
public:
    // Returns the error without calling the function, as when the system refuses a thread; the
    // context is then never built.
    std::optional<std::string> run_and_join(const std::string&, std::size_t, std::function<void()>) override {
        return "Resource temporarily unavailable (os error 11)";
    }
};

struct Outcome {
    // Stays -1 unless an exit was caught, so a host that never asked to exit cannot pass for one
    // that ended with 0.
    int code = -1;
    std::string out;
    std::string err;
    std::vector<std::string> plugins;
    std::size_t windows = 0;
};

// Runs the host until it ends; `during` runs inside the loop after start-up.
Outcome run_host(shell::ThreadLauncher& threads, std::function<config::AppContext()> context,
                 std::function<void(FakePlatform&)> prepare = {}) {
    Outcome outcome;
    // Lives outside the platform because the host owns the platform and destroys it on the way
    // out. The output and the window count are read from here afterwards.
    test_support::PlatformRecord record;
    HostParts parts;
    parts.make_platform = [&] {
        auto owned = std::make_unique<FakePlatform>();
        owned->record = &record;
        // Runs before the host receives the platform, so a prepared failure or argument list is in
        // place from the first call on.
        if (prepare) prepare(*owned);
        return owned;
    };
    parts.threads = &threads;
    parts.build_context = std::move(context);
    // The double reports a process exit by throwing ProcessExit, which unwinds the host back to
    // this point. It must not be a std::exception, or the handler around builder.run would catch a
    // normal exit and turn code 0 into 101. The terminate handler set by run_with stays installed
    // for the rest of the test process.
    try {
        run_with(parts);
    } catch (const ProcessExit& exit) { outcome.code = exit.code; }
    outcome.out = record.out;
    outcome.err = record.err;
    outcome.windows = record.windows;
    return outcome;
}

}  // namespace

TEST(Startup, ContextThreadHasAnEightMebibyteStack) {
    // Both values are written on the new thread and read after run_and_join has joined it.
    std::size_t stack = 0;
    std::string name;
    const auto error = shell::system_thread_launcher().run_and_join(kContextThreadName, kContextThreadStack, [&] {
        pthread_attr_t attributes;
        // Reads the attributes of the thread actually running, not the requested ones. The call
        // may allocate, so they are destroyed after use.
        pthread_getattr_np(pthread_self(), &attributes);
        pthread_attr_getstacksize(&attributes, &stack);
        pthread_attr_destroy(&attributes);
        char buffer[32] = {};
        // Linux limits a thread name to 15 characters plus the terminator; create-context has 14,
        // so it arrives uncut.
        pthread_getname_np(pthread_self(), buffer, sizeof buffer);
        name = buffer;
    });
    EXPECT_FALSE(error.has_value());
    // At least, not exactly, as the system may round the stack size up.
    EXPECT_GE(stack, 8u * 1024 * 1024);
    EXPECT_EQ(name, "create-context");
}

TEST(Startup, ThreadThatCannotBeCreatedIsFatal) {
    FailingLauncher threads;
    // Shows that the context builder was never called, which the exit code alone would not tell.
    bool built = false;
    const auto outcome = run_host(threads, [&] {
        built = true;
        return probe_context();
    });
    EXPECT_EQ(outcome.code, 101);
    EXPECT_FALSE(built);
    // The context is empty in this case as well, so this text also proves that the thread error is
    // reported ahead of the missing context.
    EXPECT_THAT(outcome.err, HasSubstr("unable to create thread with 8MiB stack: Resource temporarily unavailable"));
    EXPECT_EQ(outcome.windows, 0u);
}

TEST(Startup, ContextFailureReportsTwiceAndExits101) {
    // Thrown on the context thread. That thread writes the first report with the reason, and the
    // waiting thread writes the second and exits.
    const auto outcome = run_host(shell::system_thread_launcher(), []() -> config::AppContext {
        throw std::invalid_argument("invalid semantic version");
    });
    EXPECT_EQ(outcome.code, 101);
    // The match stops before the source file and line number, which change with edits to lib.cpp.
    EXPECT_THAT(outcome.err, HasSubstr("thread 'create-context' failed at "));
    EXPECT_THAT(outcome.err, HasSubstr("invalid semantic version\n"));
    EXPECT_THAT(outcome.err,
                HasSubstr("the generated context of the Tavrin window shell failed during its creation\n"));
    EXPECT_EQ(outcome.windows, 0u);
}

TEST(Startup, ShellThatCannotStartIsFatal) {
    // The context builds normally here and the failure comes from inside builder.run, so the
    // sentence is the one from the last handler in run_with.
    const auto outcome = run_host(shell::system_thread_launcher(), probe_context,
                                  [](FakePlatform& p) { p.init_error = "cannot open the display"; });
    EXPECT_EQ(outcome.code, 101);
    EXPECT_THAT(outcome.err,
                HasSubstr("error while running the Tavrin window shell application: cannot open the display"));
}

TEST(Startup, RegistersTheFivePluginsInOrder) {
    // Only the builder is looked at and nothing runs, so the three plugins that on_setup adds are
    // absent.
    EXPECT_THAT(make_host_builder().plugin_names(),
                ElementsAre("process", "single-instance", "updater", "autostart", "deep-link"));
}

TEST(Startup, NormalStartShowsMainAndClosingEndsWithZero) {
    // The posted task waits until the loop runs, by which time the window exists; windows.at(0)
    // would throw if start-up had made none.
    const auto outcome = run_host(shell::system_thread_launcher(), probe_context, [&](FakePlatform& p) {
        // Closing window main as soon as the loop runs, after `on_setup`.
        p.post([&p] { p.windows.at(0)->close(); });
    });
    EXPECT_EQ(outcome.code, 0);
    EXPECT_TRUE(outcome.out.empty());
    EXPECT_EQ(outcome.windows, 1u);
}

TEST(Startup, OnSetupAddsTheFileDialogAndOpenerPlugins) {
    auto owned = std::make_unique<FakePlatform>();
    shell::App app(probe_context(), std::move(owned));
    // The app is made without the builder, so the five plugins are added by hand in the builder's
    // order. The nine names before process in the expected list are those the app brings itself,
    // and the last three come from on_setup.
    app.add_plugin(shell::make_process_plugin());
    app.add_plugin(shell::make_single_instance_plugin(on_second_instance));
    app.add_plugin(shell::make_updater_plugin());
    app.add_plugin(shell::make_autostart_plugin({}));
    app.add_plugin(shell::make_deep_link_plugin());
    on_setup(app);
    std::vector<std::string> names;
    for (const auto& p : app.plugins()) names.push_back(p->name());
    EXPECT_THAT(
        names, ElementsAre("app", "event", "path", "resources", "image", "menu", "tray", "webview", "window", "process",
                           "single-instance", "updater", "autostart", "deep-link", "fs", "dialog", "opener"));
}

TEST(SecondInstance, EmitsTheDeepLinkPrintsTheLineAndFocusesMain) {
    auto owned = std::make_unique<FakePlatform>();
    // Taken before the move, since the app owns the platform from then on; the pointer is good
    // only while the app lives.
    FakePlatform* platform = owned.get();
    shell::App app(probe_context(), std::move(owned));
    app.add_plugin(shell::make_deep_link_plugin());
    app.create_window(app.context().config.windows.at(0));
    // The event is expected as a script run in window main, so a listener for it is registered
    // there before the second start is simulated.
    app.events().listen("deep-link://new-url", "main", 4);

    // The first argument is the program path. It appears in the printed line with its backslashes
    // doubled, but the event payload holds only the URL.
    on_second_instance(app, {"C:\\Program Files\\Tavrin AI\\tavrin-ai.exe", "tavrin://auth/callback?code=x"}, "C:\\");
    EXPECT_EQ(platform->out,
              "a new app instance was opened with [\"C:\\\\Program Files\\\\Tavrin AI\\\\tavrin-ai.exe\", "
              "\"tavrin://auth/callback?code=x\"] and the deep link event was already triggered\n");
    // ASSERT, because the next line indexes the list.
    ASSERT_EQ(platform->windows[0]->scripts.size(), 1u);
    EXPECT_THAT(platform->windows[0]->scripts[0], HasSubstr(R"("payload":["tavrin://auth/callback?code=x"])"));
    EXPECT_EQ(platform->windows[0]->focus_requests, 1);

    // Only the output is reset. The script and focus counts run on, so the second call is seen as
    // one script still and two focus requests.
    platform->out.clear();
    on_second_instance(app, {"/usr/bin/tavrin-ai"}, "/");
    EXPECT_EQ(
        platform->out,
        "a new app instance was opened with [\"/usr/bin/tavrin-ai\"] and the deep link event was already triggered\n");
    EXPECT_EQ(platform->windows[0]->scripts.size(), 1u);  // no URL, no event
    EXPECT_EQ(platform->windows[0]->focus_requests, 2);
}

TEST(SecondInstance, DebugListEscapes) {
    EXPECT_EQ(debug_list({}), "[]");
    EXPECT_EQ(debug_list({"a\"b", "c\\d", "e\nf", std::string("\x01", 1)}), R"(["a\"b", "c\\d", "e\nf", "\u{1}"])");
}

TEST(Startup, OnSetupRegistersTheSchemeForTheRunningProgram) {
    auto owned = std::make_unique<FakePlatform>();
    FakePlatform* platform = owned.get();
    // An arbitrary path, set before on_setup asks for it, so the entry can only have taken it from
    // the launcher.
    platform->executable = "/home/u/Apps/tavrin-ai";
    shell::App app(probe_context(), std::move(owned));
    app.add_plugin(shell::make_deep_link_plugin());
    on_setup(app);
    ASSERT_EQ(platform->registered_schemes.size(), 1u);
    EXPECT_EQ(platform->registered_schemes[0].first, "tavrin");
    EXPECT_EQ(platform->registered_schemes[0].second.executable, "/home/u/Apps/tavrin-ai");
    EXPECT_EQ(platform->registered_schemes[0].second.identifier, "com.tavrin.ai");

    // Without deep-link settings nothing is written and the set-up succeeds.
    auto bare = std::make_unique<FakePlatform>();
    FakePlatform* bare_platform = bare.get();
    auto context = probe_context();
    // Takes away the settings that on_setup looks for, so it returns before reaching the
    // registration; the plugin itself is still added.
    context.config.plugins.erase("deep-link");
    shell::App without(std::move(context), std::move(bare));
    without.add_plugin(shell::make_deep_link_plugin());
    EXPECT_NO_THROW(on_setup(without));
    EXPECT_TRUE(bare_platform->registered_schemes.empty());
}

TEST(Startup, ARefusedSchemeRegistrationStopsTheStartWith101) {
    // The double refuses the registration with this text. on_setup puts the scheme in front of it,
    // and the shell adds its own words before that, so the final message names each level of the
    // failure.
    const auto outcome = run_host(shell::system_thread_launcher(), probe_context, [](FakePlatform& p) {
        p.scheme_error = "cannot write /home/u/.config/mimeapps.list: Read-only file system";
    });
    EXPECT_EQ(outcome.code, 101);
    EXPECT_THAT(outcome.err, HasSubstr("Failed to setup app: failed to register the URL scheme tavrin: cannot write "
                                       "/home/u/.config/mimeapps.list: Read-only file system"));
}

TEST(Startup, ALaterStartHandsOverAndEndsWithZeroWithoutAWindow) {
    const auto outcome = run_host(shell::system_thread_launcher(), probe_context, [](FakePlatform& p) {
        // Makes this start the later one: it passes its arguments on and ends before a window is
        // created.
        p.another_instance = true;
        p.argv = {"/usr/bin/tavrin-ai", "tavrin://auth/callback?code=abc"};
    });
    EXPECT_EQ(outcome.code, 0);
    EXPECT_EQ(outcome.windows, 0u);
    // The hand-over line is written by on_second_instance in the instance already running, so this
    // process prints nothing.
    EXPECT_TRUE(outcome.out.empty());
}

// Single instance, start at login, command origins and the file scope's edge cases, with a double.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "fake_platform.hpp"
#include "ipc_request.hpp"
#include "tavrin/windowshell/app.hpp"
#include "tavrin/windowshell/plugins.hpp"

using namespace tavrin;
using test_support::FakePlatform;
using test_support::ProcessExit;
namespace fs = std::filesystem;

namespace {

// Each Host gets a fresh context from the config builders, so the tests take the window list and
// the permission tables from there instead of repeating them.
config::AppContext context() {
    return config::AppContext{config::build_app_config(),
                              config::build_package_descriptor(),
                              std::nullopt,
                              config::default_window_icon(),
                              config::build_permission_tables(),
                              config::EmbeddedAssetTable(config::embedded_asset_data()),
                              {}};
}

// Ties one App to a platform double. The double is moved into the App and `platform` stays behind
// as a non-owning pointer, so use it only while `app` lives. No window exists until a test calls
// create_window, and both call and send need one.
struct Host {
    explicit Host(std::function<void(FakePlatform&)> prepare = {}) {
        auto owned = std::make_unique<FakePlatform>();
        platform = owned.get();
        // The double is set up before the App is constructed, so that whatever the constructor
        // reads from it is already in place.
        if (prepare) prepare(*platform);
        app = std::make_unique<shell::App>(context(), std::move(owned));
    }
    // Builds the request with ipc_request, which percent-encodes the command and adds the bridge's
    // marker header. A test that needs that header absent has to use send.
    int call(const std::string& command, std::string body, std::map<std::string, std::string> headers,
             std::string* text = nullptr, std::string page = "app://localhost/") {
        return send(test_support::ipc_request(command, body, std::move(headers), std::move(page)), text);
    }
    // The request exactly as given: no header added.
    int send(shell::SchemeRequest request, std::string* text = nullptr) {
        std::optional<shell::SchemeResponse> answer;
        // Stands in for the web view asking the first window for a resource; at(0) throws if no
        // window was created. The reply may come during this call or later, so it is kept in
        // `answer`.
        platform->windows.at(0)->handlers.on_scheme_request(request,
                                                            [&](shell::SchemeResponse r) { answer = std::move(r); });
        // Runs the work queued on the double, so that a command which answers later has replied
        // before `answer` is read. With no reply at all the result is -1, which no test expects as
        // a status.
        platform->drain();
        if (!answer) return -1;
        if (text) *text = std::string(answer->body.begin(), answer->body.end());
        return answer->status;
    }
    FakePlatform* platform;
    std::unique_ptr<shell::App> app;
};

}  // namespace

TEST(SingleInstance, ALaterStartHandsOverItsDirectoryAndArgumentsAndEndsWithZero) {
    Host host([](FakePlatform& p) {
        p.another_instance = true;
        p.argv = {"/opt/tavrin/tavrin-ai", "tavrin://auth/callback?code=1"};
    });
    try {
        // The hand-over happens inside add_plugin, and the end of the process reaches the test as
        // a ProcessExit exception. FAIL() returns from the test instead of throwing, so the catch
        // below cannot hide it.
        host.app->add_plugin(shell::make_single_instance_plugin([](shell::App&, auto, auto) {}));
        FAIL() << "the process went on";
    } catch (const ProcessExit& exit) { EXPECT_EQ(exit.code, 0); }
    // The message is the working directory followed by every entry of argv, joined with '|'. The
    // program's own path counts as the first argument.
    EXPECT_EQ(host.platform->handed_over,
              std::vector<std::string>{"/work|/opt/tavrin/tavrin-ai|tavrin://auth/callback?code=1"});
    EXPECT_TRUE(host.platform->windows.empty());
}

TEST(SingleInstance, NobodyAnsweringMakesAFullInstanceOfItsOwn) {
    Host host([](FakePlatform& p) {
        p.another_instance = true;
        // The name is taken, but its holder does not reply to the hand-over.
        p.hand_over_answered = false;
    });
    // Here add_plugin has to return instead of ending the process. The callback is for starts
    // handed over by other processes, so this start's own arguments must not reach it.
    host.app->add_plugin(shell::make_single_instance_plugin([](shell::App&, auto, auto) { FAIL(); }));
    EXPECT_EQ(host.platform->handed_over.size(), 1u);
    // One hand-over was tried, and the name still belongs to the other process, so this instance
    // runs without a listener.
    EXPECT_FALSE(host.platform->hand_over_listener);
}

TEST(SingleInstance, TheRunningInstanceSplitsTheDataAtEveryBar) {
    Host host;
    std::vector<std::pair<std::vector<std::string>, std::string>> seen;
    host.app->add_plugin(shell::make_single_instance_plugin(
        [&](shell::App&, std::vector<std::string> args, std::string dir) { seen.emplace_back(args, dir); }));
    ASSERT_TRUE(host.platform->hand_over_listener);
    host.platform->hand_over_listener("/home/u|/usr/bin/tavrin-ai|tavrin://a?x=1|2");
    // Data without a bar is a directory alone. The callback still runs, with an empty argument
    // list.
    host.platform->hand_over_listener("/home/u");
    // The length counts bytes: 3 for the directory with its stray 0xFF, 1 for the bar and 18 for
    // the program path.
    host.platform->hand_over_listener(std::string("/h\xff|/usr/bin/tavrin-ai", 22));
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].second, "/home/u");
    EXPECT_EQ(seen[0].first, (std::vector<std::string>{"/usr/bin/tavrin-ai", "tavrin://a?x=1", "2"}));
    EXPECT_TRUE(seen[1].first.empty());
    EXPECT_EQ(seen[2].second, "/h\xEF\xBF\xBD");  // invalid UTF-8 replaced
    // The exit event gives the instance name up, so that a later start can claim it.
    host.app->run_exit_event();
    EXPECT_TRUE(host.platform->instance_released);
}

TEST(Autostart, EnablesChecksAndDisablesTheLoginStart) {
    Host host;
    host.app->add_plugin(shell::make_autostart_plugin({"--minimized"}));
    host.app->create_window(host.app->context().config.windows.at(0));
    std::string text;
    const std::map<std::string, std::string> json{{"content-type", "application/json"}};
    // The state is asked for before anything is enabled, which shows that adding the plugin does
    // not itself create a login entry.
    EXPECT_EQ(host.call("plugin:autostart|is_enabled", "{}", json, &text), 200);
    EXPECT_EQ(text, "false");
    EXPECT_EQ(host.call("plugin:autostart|enable", "{}", json, &text), 200);
    // ASSERT rather than EXPECT, because the next lines dereference the entry. Its arguments are
    // the ones given to make_autostart_plugin; the request body carries none.
    ASSERT_TRUE(host.platform->login_entry);
    EXPECT_EQ(host.platform->login_entry->executable, "/opt/tavrin/tavrin-ai");
    EXPECT_EQ(host.platform->login_entry->arguments, std::vector<std::string>{"--minimized"});
    EXPECT_EQ(host.platform->login_entry->identifier, "com.tavrin.ai");
    host.call("plugin:autostart|is_enabled", "{}", json, &text);
    EXPECT_EQ(text, "true");
    EXPECT_EQ(host.call("plugin:autostart|disable", "{}", json, &text), 200);
    host.call("plugin:autostart|is_enabled", "{}", json, &text);
    EXPECT_EQ(text, "false");
}

TEST(CommandOrigin, OnlyTheApplicationsOwnPageIsServed) {
    Host host;
    host.app->add_plugin(shell::make_autostart_plugin({}));
    host.app->create_window(host.app->context().config.windows.at(0));
    struct Case {
        // nullopt sends no origin header at all, which differs from the text "null" that browsers
        // send for an opaque origin.
        std::optional<std::string> origin;
        bool bridge_header;
        std::string page;
        int status;
    };
    const std::vector<Case> cases{
        {std::nullopt, true, "app://localhost/", 200},          // same-origin: WebKitGTK names no origin
        {"app://localhost", true, "app://localhost/app", 200},  // same-origin: WebView2 names it
        {std::nullopt, false, "app://localhost/", 403},         // a sandboxed frame's no-cors POST
        {"app://localhost", false, "app://localhost/", 403},    // a form or no-cors POST
        {"null", true, "app://localhost/", 403},                // a sandboxed frame's CORS request
        {"null", false, "app://localhost/", 403},
        {"https://evil.example", true, "app://localhost/", 403},  // a frame of another site
        {"app://localhost.evil", true, "app://localhost/", 403},
        {"app://localhost", true, "https://evil.example/", 403},  // the window left the application
        {std::nullopt, true, "", 403},
    };
    // One command is answered without a plugin being added here, the other belongs to a plugin and
    // has an effect, so the origin rule is seen to cover both kinds.
    for (const std::string command : {"app|version", "autostart|enable"}) {
        for (const auto& c : cases) {
            std::map<std::string, std::string> headers{{"content-type", "application/json"}};
            if (c.origin) headers["origin"] = *c.origin;
            if (c.bridge_header) headers[std::string(shell::kIpcHeader)] = "1";
            const std::string encoded =
                command == "app|version" ? "plugin%3Aapp%7Cversion" : "plugin%3Aautostart%7Cenable";
            std::string text;
            // Uses send, because call would add the marker header to the rows that must lack it.
            EXPECT_EQ(
                host.send({"POST", "app://localhost/__tavrin_ipc__/" + encoded, headers, {'{', '}'}, "main", c.page},
                          &text),
                c.status)
                << command << " " << c.origin.value_or("<none>") << " " << c.bridge_header << " " << c.page;
            // The refusal names the command in decoded form, with ':' and '|' in place of %3A and
            // %7C.
            if (c.status == 403) { EXPECT_EQ(text, "Command plugin:" + command + " not allowed by ACL"); }
        }
    }
    EXPECT_TRUE(host.platform->login_entry);  // by the two calls the page itself made
}

TEST(RequestBody, AnUnreadableOrOversizedBodyIsRefusedNeverTreatedAsEmpty) {
    Host host;
    host.app->add_plugin(shell::make_fs_plugin());
    host.app->create_window(host.app->context().config.windows.at(0));
    // Both failures arrive in the same field, body_error, and only the text differs: a failed read
    // gives 400 and an oversized body gives 413.
    for (const auto& [error, status] :
         std::vector<std::pair<std::string, int>>{{"the request body could not be read: Connection reset", 400},
                                                  {"the request body is larger than 128 MiB", 413}}) {
        std::optional<shell::SchemeResponse> answer;
        // The path decodes to a file inside the double's Downloads folder and the marker header is
        // set, so body_error is what is left to cause the refusal. Were it ignored, the empty body
        // would be written as an empty file.
        shell::SchemeRequest request{"POST",
                                     "app://localhost/__tavrin_ipc__/plugin%3Afs%7Cwrite_file",
                                     {{"content-type", "application/octet-stream"},
                                      {std::string(shell::kIpcHeader), "1"},
                                      {"path", "%2Ftmp%2Ftavrin-fake-user%2FDownloads%2Fa.txt"}},
                                     {},
                                     "main",
                                     "app://localhost/"};
        request.body_error = error;
        // There is no drain here, so the refusal has to be given before the handler returns.
        host.platform->windows.at(0)->handlers.on_scheme_request(request, [&](shell::SchemeResponse r) { answer = r; });
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, status);
        EXPECT_EQ(std::string(answer->body.begin(), answer->body.end()), error);
    }
    EXPECT_TRUE(host.platform->files.empty());
}

// Everything beneath Downloads is normally open to the page. If Downloads is the home folder
// itself, that rule would also open files such as .bashrc, so in this case it has to grant
// nothing.
TEST(FileScope, DownloadsThatIsTheHomeFolderGrantsNothing) {
    const fs::path home = fs::temp_directory_path() / ("tavrin-home-" + std::to_string(::getpid()));
    fs::create_directories(home);
    Host host([&](FakePlatform& p) { p.downloads = home; });
    host.app->add_plugin(shell::make_fs_plugin());
    host.app->create_window(host.app->context().config.windows.at(0));
    // The double's home is /tmp/tavrin-fake-user; make Downloads that folder.
    host.platform->downloads = "/tmp/tavrin-fake-user";
    std::string text;
    EXPECT_EQ(host.call("plugin:fs|write_file", "x",
                        {{"content-type", "application/octet-stream"}, {"path", "%2Ftmp%2Ftavrin-fake-user%2F.bashrc"}},
                        &text),
              400);
    // The message shows the path after percent-decoding, not as it stood in the header.
    EXPECT_EQ(text, "forbidden path: /tmp/tavrin-fake-user/.bashrc");
    EXPECT_TRUE(host.platform->files.empty());
    fs::remove_all(home);
}

TEST(FileScope, EncodedDotsNulAndLinksStayInside) {
    const fs::path root = fs::temp_directory_path() / ("tavrin-scope-" + std::to_string(::getpid()));
    // Clears what an earlier process with the same id may have left, since create_symlink throws
    // if the link exists.
    fs::remove_all(root);
    fs::create_directories(root / "Downloads");
    fs::create_directories(root / "outside");
    fs::create_symlink(root / "outside", root / "Downloads" / "link-dir");
    // The target is never created, so this link dangles. The scope check has to look at the link
    // itself and cannot rely on the file behind it existing.
    fs::create_symlink(root / "outside" / "target.txt", root / "Downloads" / "link-file");
    Host host([&](FakePlatform& p) { p.downloads = root / "Downloads"; });
    host.app->add_plugin(shell::make_fs_plugin());
    host.app->create_window(host.app->context().config.windows.at(0));
    // Only the outer slashes are encoded; those inside root stay as they are. With root
    // /tmp/tavrin-scope-7 this gives %2Ftmp/tavrin-scope-7%2FDownloads, which decodes to the full
    // Downloads path.
    const std::string d = "%2F" + root.relative_path().string() + "%2FDownloads";
    // In order: a parent step, the same step with its dots encoded as %2e, a NUL that would cut
    // the name to a.txt in a C string, a linked folder in the middle, a linked file at the end,
    // and a relative path.
    const std::vector<std::string> refused{
        d + "%2F..%2Foutside%2Fa.txt",
        d + "%2F%2e%2e%2Foutside%2Fa.txt",
        d + "%2Fa.txt%00.pdf",
        d + "%2Flink-dir%2Fa.txt",
        d + "%2Flink-file",
        "Downloads%2Fa.txt",
    };
    for (const auto& path : refused) {
        std::string text;
        EXPECT_EQ(host.call("plugin:fs|write_file", "x", {{"content-type", "application/octet-stream"}, {"path", path}},
                            &text),
                  400)
            << path;
        // Either message will do, since a path may be refused while the header is decoded or later
        // by the scope check.
        EXPECT_THAT(text,
                    ::testing::AnyOf(::testing::StartsWith("forbidden path: "), ::testing::Eq("invalid header path")))
            << path;
    }
    EXPECT_TRUE(host.platform->files.empty());
    fs::remove_all(root);
}

// With the flag false, a click on an outside link opens nothing. Revealing a file does not depend
// on the flag, but it takes absolute paths only: /tmp/x.pdf is revealed and x.pdf gives 400.
TEST(Opener, LinksLeaveTheAppOnlyWhenOpeningOnClickIsOn) {
    Host host;
    host.app->add_plugin(shell::make_opener_plugin(false));
    host.app->create_window(host.app->context().config.windows.at(0));
    host.platform->windows.at(0)->handlers.on_external_navigation("https://example.com/a");
    EXPECT_TRUE(host.platform->opened.empty());
    std::string text;
    EXPECT_EQ(host.call("plugin:opener|reveal_item_in_dir", R"({"path":"/tmp/x.pdf"})",
                        {{"content-type", "application/json"}}, &text),
              200);
    EXPECT_EQ(host.platform->revealed, std::vector<fs::path>{"/tmp/x.pdf"});
    EXPECT_EQ(host.call("plugin:opener|reveal_item_in_dir", R"({"path":"x.pdf"})",
                        {{"content-type", "application/json"}}, &text),
              400);
}

TEST(CommandPayloads, HostileBodiesAreRefusedWithTheBridgesErrorNeverACrash) {
    Host host;
    host.app->create_window(host.app->context().config.windows.at(0));
    // The enclosing object is one level, so depth - 1 brackets make up the rest: nested(512) is 1
    // + 511 and just passes, nested(513) is refused. The depth must be at least 1, or the
    // subtraction wraps around.
    const auto nested = [](std::size_t depth) {
        return R"({"event":"probe","payload":)" + std::string(depth - 1, '[') + std::string(depth - 1, ']') + "}";
    };
    const std::string too_deep = "command arguments nest deeper than 512 levels";
    const std::string not_object = "command arguments must be a JSON object";
    struct Case {
        std::string label;
        std::string body;
        int status;
        std::string text;  // empty: not checked
    };
    // The row of 60,000 opening braces stops being valid JSON at the second one, yet it must
    // report the depth, so depth is counted before the grammar is judged. That count has to follow
    // strings and their escapes: 5,000 brackets in a string are plain text, even after \". In the
    // broken UTF-8 row 0xE2 0x82 needs a third continuation byte and gets 'A'. The NUL row gives
    // its length, 18, because the string would otherwise end at the NUL.
    const std::vector<Case> cases{
        {"512 levels", nested(512), 200, "null"},
        {"513 levels", nested(513), 400, too_deep},
        {"60,000 levels", nested(60000), 400, too_deep},
        {"60,000 objects", std::string(60000, '{'), 400, too_deep},
        {"brackets inside a string do not nest", R"({"event":"probe","payload":")" + std::string(5000, '[') + R"("})",
         200, "null"},
        {"an escaped quote does not end the string",
         R"({"event":"probe","payload":"\")" + std::string(5000, '[') + R"("})", 200, "null"},
        {"broken UTF-8 in a string", "{\"event\":\"probe\",\"payload\":\"\xE2\x82\x41\"}", 400, not_object},
        {"a lone continuation byte", "{\"event\":\"probe\",\"payload\":\"\x80\"}", 400, not_object},
        {"an overlong encoding", "{\"event\":\"probe\",\"payload\":\"\xC0\xAF\"}", 400, not_object},
        {"truncated after a key", R"({"event":)", 400, not_object},
        {"truncated inside a string", R"({"event":"pro)", 400, not_object},
        {"truncated inside nesting", R"({"event":"probe","payload":[[[)", 400, not_object},
        {"more closing than opening brackets", R"({"event":"probe"}]]]]})", 400, not_object},
        {"an array, not an object", "[1,2]", 400, not_object},
        {"a number", "7", 400, not_object},
        {"a NUL byte", std::string("{\"event\":\"probe\"\0}", 18), 400, not_object},
        {"a 4 MiB payload", R"({"event":"probe","payload":")" + std::string(4u << 20, 'a') + R"("})", 200, "null"},
    };
    for (const auto& c : cases) {
        std::string text;
        EXPECT_EQ(host.call("plugin:event|emit", c.body, {{"content-type", "application/json"}}, &text), c.status)
            << c.label;
        if (!c.text.empty()) { EXPECT_EQ(text, c.text) << c.label; }
    }
    // A body over the cap is refused whole, however the back end read it.
    std::string text;
    // One byte over the cap. Spaces alone are no JSON object either, so 413 instead of 400 shows
    // that the size is checked before the body is parsed.
    EXPECT_EQ(host.call("plugin:event|emit", std::string(shell::kMaxRequestBody + 1, ' '),
                        {{"content-type", "application/json"}}, &text),
              413);
    EXPECT_EQ(text, "the request body is larger than 128 MiB");
}

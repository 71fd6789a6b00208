// The file, dialog, opener and path commands against a platform double.
#include <gmock/gmock.h>
#include <fstream>
#include <gtest/gtest.h>

#include "fake_platform.hpp"
#include "ipc_request.hpp"
#include "tavrin/windowshell/app.hpp"
#include "tavrin/windowshell/plugins.hpp"

using namespace tavrin;
using test_support::FakePlatform;
namespace fs = std::filesystem;

namespace {

// Drives the shell's file, dialog, opener and path commands the way a page would, through the
// scheme request handler of a window whose platform is a double. Each test builds a fresh App over
// a temporary directory tree, sends commands, and then checks both the answer and what reached the
// platform. The raw write commands and file handles leave their traces in the double's records,
// while copy, rename, truncate, mkdir and remove are checked on the real disk below the root. The
// double is owned by the App, so the tests reach it through a plain pointer that is valid as long
// as the App lives.
class PluginsTest : public ::testing::Test {
protected:
    // Starts from an empty tree even if an earlier run with the same process id left one behind.
    // Downloads is the directory the double reports as the user's download folder; Documents lies
    // beside it as a place outside the scope.
    PluginsTest() {
        root = fs::temp_directory_path() / ("tavrin-plugins-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "Downloads" / "sub");
        fs::create_directories(root / "Documents");
        auto owned = std::make_unique<FakePlatform>();
        // The pointer has to be taken before ownership moves into the App below, because the
        // unique_ptr is empty afterwards.
        platform = owned.get();
        platform->downloads = root / "Downloads";
        app = std::make_unique<shell::App>(config::AppContext{config::build_app_config(),
                                                              config::build_package_descriptor(),
                                                              std::nullopt,
                                                              config::default_window_icon(),
                                                              config::build_permission_tables(),
                                                              config::EmbeddedAssetTable(config::embedded_asset_data()),
                                                              {}},
                                           std::move(owned));
        app->add_plugin(shell::make_fs_plugin());
        app->add_plugin(shell::make_dialog_plugin());
        app->add_plugin(shell::make_opener_plugin(true));
        app->create_window(app->context().config.windows.at(0));
    }
    ~PluginsTest() override { fs::remove_all(root); }

    // What the page would receive, with the body bytes turned into text so that tests can compare
    // it directly.
    struct Answer {
        int status;
        std::string text;
    };

    // Sends one command to the first window and returns its answer. The callback writes into a
    // local variable by reference, so this helper suits commands that answer before the handler
    // returns; nothing here runs queued work.
    Answer call(const std::string& command, std::string body, std::map<std::string, std::string> headers) {
        std::optional<shell::SchemeResponse> answer;
        // A test may pass its own origin; try_emplace fills in the app's origin when there is
        // none.
        headers.try_emplace("origin", "app://localhost");
        platform->windows.at(0)->handlers.on_scheme_request(
            test_support::ipc_request(command, body, std::move(headers)),
            [&](shell::SchemeResponse r) { answer = std::move(r); });
        EXPECT_TRUE(answer.has_value());
        return {answer->status, std::string(answer->body.begin(), answer->body.end())};
    }
    Answer json(const std::string& command, const nlohmann::json& args) {
        return call(command, args.dump(), {{"content-type", "application/json"}});
    }
    // Puts the bytes in the request body and everything else in headers. The path is
    // percent-encoded because a header cannot carry arbitrary characters, and an empty options
    // text leaves the header out altogether, which is how the default case gets tested.
    Answer write(const fs::path& path, std::string bytes, std::string options = "") {
        std::map<std::string, std::string> headers{{"content-type", "application/octet-stream"}};
        headers["path"] = test_support::percent_encode(path.string());
        if (!options.empty()) headers["options"] = options;
        return call("plugin:fs|write_file", std::move(bytes), std::move(headers));
    }

    fs::path root;
    // Not owned. The App holds the double, so this pointer must not be used after app is reset.
    FakePlatform* platform;
    std::unique_ptr<shell::App> app;
};

}  // namespace

TEST_F(PluginsTest, WritesIntoDownloadsWithoutADialog) {
    const auto file = root / "Downloads" / "snippets-export-2025-01-31.json";
    const auto answer = write(file, "[\n  {}\n]");
    EXPECT_EQ(answer.status, 200) << answer.text;
    EXPECT_EQ(answer.text, "null");
    // The double files its content under the resolved path. Looking it up by the plain path would
    // miss if the temporary directory sits behind a symbolic link.
    const auto written = platform->files.find(fs::weakly_canonical(file));
    ASSERT_NE(written, platform->files.end());
    EXPECT_EQ(std::string(written->second.begin(), written->second.end()), "[\n  {}\n]");

    EXPECT_EQ(write(root / "Downloads" / "a.txt", "more", R"({"append":true})").status, 200);
    // The first append creates the file and the second extends it: 4 + 4 = 8 bytes. If the option
    // were ignored, the second write would replace the first and leave 4.
    EXPECT_EQ(write(root / "Downloads" / "a.txt", "more", R"({"append":true})").status, 200);
    EXPECT_EQ(platform->files.at(fs::weakly_canonical(root / "Downloads" / "a.txt")).size(), 8u);
}

TEST_F(PluginsTest, RefusesPathsOutsideTheScope) {
    // Four ways out of the scope: a subdirectory of Downloads, since the scope covers the folder's
    // direct entries and not its depth; a path that begins in Downloads but resolves to Documents;
    // a plain path elsewhere; and a relative path.
    for (const fs::path& path :
         {root / "Downloads" / "sub" / "a.txt", root / "Downloads" / ".." / "Documents" / "a.txt",
          root / "Documents" / "a.txt", fs::path("relative.txt")}) {
        const auto answer = write(path, "x");
        EXPECT_EQ(answer.status, 400);
        // The message repeats the path as the page sent it, with the ".." still in it, and not the
        // resolved form used for the decision.
        EXPECT_EQ(answer.text, "forbidden path: " + path.string());
    }
    // The refusal comes before the platform is asked to write, so not even an empty file is
    // recorded.
    EXPECT_TRUE(platform->files.empty());
}

// Each request has one defect, so the expected text shows which check answered. The path is inside
// the scope wherever a usable one is given, which keeps the scope check from answering first.
TEST_F(PluginsTest, MalformedWritesAreRefused) {
    EXPECT_EQ(call("plugin:fs|write_file", "x", {{"content-type", "application/octet-stream"}}).text,
              "missing header path");
    EXPECT_EQ(write(root / "Downloads" / "a.txt", "x", "{not json").text, "invalid header options");
    EXPECT_THAT(write(root / "Downloads" / "a.txt", "x", R"({"baseDir":7})").text, ::testing::HasSubstr("baseDir"));
    // A JSON request carries its path as an argument but has no raw body to write, so it is
    // refused whatever the path is.
    EXPECT_EQ(json("plugin:fs|write_file", {{"path", "/x"}}).text,
              "the file's content must be sent as the request body");
    // %FF is well-formed percent-encoding, but the byte it yields can never occur in UTF-8 text.
    EXPECT_EQ(call("plugin:fs|write_file", "x", {{"content-type", "application/octet-stream"}, {"path", "%FF"}}).text,
              "invalid header path");
    // From here the platform's own write fails. The request is otherwise valid, so the answer must
    // combine the path as sent with the platform's reason.
    platform->write_error = "No space left on device";
    EXPECT_EQ(write(root / "Downloads" / "a.txt", "x").text,
              "failed to write file at path: " + (root / "Downloads" / "a.txt").string() +
                  " with error: No space left on device");
    EXPECT_TRUE(platform->files.empty());
}

// Shows that choosing a file in the save dialog widens the scope by that one file. The same write
// is tried before and after the dialog, so the dialog is the one thing that can explain the
// change.
TEST_F(PluginsTest, ADialogChosenFileBecomesWritableForTheRun) {
    const auto chosen = root / "Documents" / "snippet.pdf";
    EXPECT_EQ(write(chosen, "%PDF").status, 400);

    platform->dialog_answer = chosen;
    // In this nested initializer the filters value is an array with one object, and extensions is
    // an array with one text.
    const auto answer = json("plugin:dialog|save", {{"options",
                                                     {{"title", "Save PDF"},
                                                      {"defaultPath", "snippet.pdf"},
                                                      {"filters", {{{"name", "PDF"}, {"extensions", {"pdf"}}}}}}}});
    EXPECT_EQ(answer.status, 200);
    // The answer is a JSON string with quotes and escapes, so it is parsed before it is compared
    // with the path.
    EXPECT_EQ(nlohmann::json::parse(answer.text), chosen.string());
    ASSERT_EQ(platform->dialogs.size(), 1u);
    EXPECT_EQ(platform->dialogs[0].title, "Save PDF");
    EXPECT_EQ(platform->dialogs[0].default_path, "snippet.pdf");
    ASSERT_EQ(platform->dialogs[0].filters.size(), 1u);
    EXPECT_EQ(platform->dialogs[0].filters[0].second, std::vector<std::string>{"pdf"});

    EXPECT_EQ(write(chosen, "%PDF").status, 200);
    // A sibling in the same directory stays refused: the permission is for the chosen file, not
    // for its folder.
    EXPECT_EQ(write(root / "Documents" / "other.pdf", "%PDF").status, 400);
}

TEST_F(PluginsTest, ACancelledDialogAnswersNullAndAllowsNothing) {
    // An empty answer from the double stands for a user who closed the dialog.
    platform->dialog_answer.reset();
    const auto answer = json("plugin:dialog|save", nlohmann::json::object());
    // Cancelling is a normal outcome: the status is 200 and the value null. The empty argument
    // object also shows that options may be left out.
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.text, "null");
    // filters must be a list; a bare text is refused by name instead of being taken as one filter.
    EXPECT_EQ(json("plugin:dialog|save", {{"options", {{"filters", "pdf"}}}}).text, "invalid argument filters");
}

TEST_F(PluginsTest, OpensOnlyMailTelephoneAndWebLinks) {
    for (const char* url :
         {"https://tavrin.ai/terms-of-service", "mailto:help@tavrin.ai", "tel:+4930123", "http://x.y"}) {
        EXPECT_EQ(json("plugin:opener|open_url", {{"url", url}}).status, 200) << url;
    }
    // One recorded entry per accepted link, four in all, which proves that each 200 above really
    // reached the platform.
    EXPECT_EQ(platform->opened.size(), 4u);
    EXPECT_EQ(platform->opened[0], "https://tavrin.ai/terms-of-service");
    // The app's own scheme is refused here along with local files, scripts and network shares; the
    // page cannot use the opener to call the app back.
    for (const char* url :
         {"file:///etc/passwd", "javascript:alert(1)", "tavrin://auth/callback", "smb://host/share"}) {
        const auto answer = json("plugin:opener|open_url", {{"url", url}});
        EXPECT_EQ(answer.status, 400);
        EXPECT_EQ(answer.text, std::string("Not allowed to open url ") + url);
    }
    // The address alone would be allowed. The request is refused because of the extra argument,
    // rather than opened with the default program while ignoring it.
    EXPECT_EQ(json("plugin:opener|open_url", {{"url", "https://x"}, {"with", "firefox"}}).text,
              "opening with a chosen program is not supported by this host");
    // Still four: none of the refused requests was passed on.
    EXPECT_EQ(platform->opened.size(), 4u);
    // The platform's error text goes to the page unchanged, without a prefix.
    platform->open_error = "Operation not supported";
    EXPECT_EQ(json("plugin:opener|open_url", {{"url", "https://x"}}).text, "Operation not supported");
}

// Covers navigation that starts from a link instead of a command. There is no answer to inspect,
// so the record of opened addresses is the evidence: the web link is there and the file link was
// dropped.
TEST_F(PluginsTest, LinksLeavingTheAppGoToTheSystemWithinTheScope) {
    platform->windows.at(0)->handlers.on_external_navigation("https://example.com/a");
    platform->windows.at(0)->handlers.on_external_navigation("file:///etc/passwd");
    EXPECT_EQ(platform->opened, std::vector<std::string>{"https://example.com/a"});
}

TEST_F(PluginsTest, ResolvesBaseDirectories) {
    // Directories are chosen by number. 7 yields the double's download folder, and the answer is a
    // JSON string, hence the parse.
    EXPECT_EQ(nlohmann::json::parse(json("plugin:path|resolve_directory", {{"directory", 7}}).text),
              (root / "Downloads").string());
    // An optional path is joined to the directory, so "x" becomes the last component of the
    // result.
    EXPECT_EQ(nlohmann::json::parse(json("plugin:path|resolve_directory", {{"directory", 14}, {"path", "x"}}).text),
              "/tmp/tavrin-fake-user/com.tavrin.ai/x");
    // A number without a directory is an error, not an empty path.
    EXPECT_EQ(json("plugin:path|resolve_directory", {{"directory", 99}}).status, 400);
    EXPECT_EQ(json("plugin:path|join", {{"paths", {"a", "b"}}}).text,
              "Command plugin:path|join is not supported by this host");
}

// Works on real files, unlike the raw write tests, so results are checked with filesystem calls.
// The first half is a chain in which each step uses the file the previous one left: a.txt is
// copied to b.txt, cut, renamed to c.txt and removed.
TEST_F(PluginsTest, PathCommandsActOnlyInsideTheScope) {
    const auto downloads = root / "Downloads";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the copy reads it.
    std::ofstream(downloads / "a.txt") << "hello world";
    EXPECT_EQ(json("plugin:fs|copy_file",
                   {{"fromPath", (downloads / "a.txt").string()}, {"toPath", (downloads / "b.txt").string()}})
                  .status,
              200);
    EXPECT_EQ(json("plugin:fs|truncate", {{"path", (downloads / "b.txt").string()}, {"len", 5}}).status, 200);
    // "hello world" has 11 bytes; cutting it to 5 leaves "hello".
    EXPECT_EQ(fs::file_size(downloads / "b.txt"), 5u);
    EXPECT_EQ(json("plugin:fs|rename",
                   {{"oldPath", (downloads / "b.txt").string()}, {"newPath", (downloads / "c.txt").string()}})
                  .status,
              200);
    EXPECT_TRUE(fs::exists(downloads / "c.txt"));
    EXPECT_EQ(json("plugin:fs|mkdir", {{"path", (downloads / "folder").string()}}).status, 200);
    EXPECT_TRUE(fs::is_directory(downloads / "folder"));
    EXPECT_EQ(json("plugin:fs|remove", {{"path", (downloads / "c.txt").string()}}).status, 200);
    EXPECT_FALSE(fs::exists(downloads / "c.txt"));

    // Out of the scope: nothing moves, nothing is created or removed.
    const auto outside = root / "Documents" / "keep.txt";
    std::ofstream(outside) << "keep";
    // For commands with two paths both ends matter, so rename appears once with the target outside
    // and once with the source outside. The mkdir entry lies inside an existing folder of
    // Downloads, yet one level deeper than the scope reaches, and asking for recursion does not
    // change that.
    const std::vector<std::pair<std::string, nlohmann::json>> refused{
        {"plugin:fs|remove", {{"path", outside.string()}}},
        {"plugin:fs|rename",
         {{"oldPath", (downloads / "a.txt").string()}, {"newPath", (root / "Documents" / "a.txt").string()}}},
        {"plugin:fs|rename", {{"oldPath", outside.string()}, {"newPath", (downloads / "stolen.txt").string()}}},
        {"plugin:fs|copy_file", {{"fromPath", outside.string()}, {"toPath", (downloads / "copy.txt").string()}}},
        {"plugin:fs|mkdir", {{"path", (downloads / "folder" / "deeper").string()}, {"options", {{"recursive", true}}}}},
        {"plugin:fs|truncate", {{"path", (downloads / ".." / "Documents" / "keep.txt").string()}}},
    };
    for (const auto& [command, args] : refused) {
        const auto answer = json(command, args);
        EXPECT_EQ(answer.status, 400) << command << args;
        EXPECT_THAT(answer.text, ::testing::StartsWith("forbidden path: ")) << command;
    }
    // "keep" is 4 bytes. An unchanged size rules out removal, renaming and truncation together.
    EXPECT_EQ(fs::file_size(outside), 4u);
    EXPECT_TRUE(fs::exists(downloads / "a.txt"));
    EXPECT_FALSE(fs::exists(downloads / "stolen.txt"));
    EXPECT_FALSE(fs::exists(downloads / "folder" / "deeper"));
    // A missing file inside the scope passes the scope check and fails at the removal itself,
    // which gives a different message from a forbidden path.
    EXPECT_THAT(json("plugin:fs|remove", {{"path", (downloads / "none.txt").string()}}).text,
                ::testing::HasSubstr("failed to remove"));
    for (const char* command : {"plugin:fs|open", "plugin:fs|create"}) {
        const auto answer = json(command, {{"path", outside.string()}, {"options", {{"write", true}}}});
        EXPECT_EQ(answer.text, "forbidden path: " + outside.string()) << command;
    }
    // Open and create were refused before the platform was asked for a handle.
    EXPECT_EQ(platform->handles_opened.size(), 0u);
}

// Follows handles through their life: create, write, cut, reopen for appending, close, and the
// cleanup on a page load. The double counts open files, so a leaked handle shows up in open_files.
TEST_F(PluginsTest, FileHandlesWriteWithinTheScopeUntilClosed) {
    const auto downloads = root / "Downloads";
    // weakly_canonical accepts a path whose last part does not exist yet, so the key can be
    // computed before the file is created.
    const auto file = fs::weakly_canonical(downloads / "notes.txt");
    const auto created = json("plugin:fs|create", {{"path", (downloads / "notes.txt").string()}});
    ASSERT_EQ(created.status, 200) << created.text;
    // The answer is a bare JSON number, so its text can go straight into the rid header; commands
    // with JSON arguments need it as an integer.
    const std::string rid = created.text;
    // The answer to a write is the number of bytes written: "hello world" is 11.
    EXPECT_EQ(call("plugin:fs|write", "hello world", {{"content-type", "application/octet-stream"}, {"rid", rid}}).text,
              "11");
    EXPECT_EQ(json("plugin:fs|ftruncate", {{"rid", std::stoi(rid)}, {"len", 5}}).status, 200);
    EXPECT_EQ(std::string(platform->files.at(file).begin(), platform->files.at(file).end()), "hello");

    // Opened again to append, with a mode the page cannot widen beyond permission bits.
    const auto opened = json("plugin:fs|open", {{"path", (downloads / "notes.txt").string()},
                                                {"options", {{"append", true}, {"mode", 04755}}}});
    ASSERT_EQ(opened.status, 200) << opened.text;
    EXPECT_TRUE(platform->handles_opened.back().append);
    // Octal 04755 is the set-user-id bit plus 0755. The extra bit is dropped and the permission
    // bits pass through.
    EXPECT_EQ(platform->handles_opened.back().mode, 0755u);
    EXPECT_EQ(call("plugin:fs|write", "!", {{"content-type", "application/octet-stream"}, {"rid", opened.text}}).status,
              200);
    // Appending puts "!" after the 5 bytes left by the cut. A handle that started at the beginning
    // would have given "!ello".
    EXPECT_EQ(std::string(platform->files.at(file).begin(), platform->files.at(file).end()), "hello!");
    // Reopening did not replace the first handle; both refer to the same file and count
    // separately.
    EXPECT_EQ(platform->open_files, 2);

    EXPECT_EQ(json("plugin:resources|close", {{"rid", std::stoi(rid)}}).status, 200);
    EXPECT_EQ(platform->open_files, 1);
    // A closed number is refused for writing, and the second close below is refused too, so a
    // handle can be released once.
    EXPECT_EQ(call("plugin:fs|write", "x", {{"content-type", "application/octet-stream"}, {"rid", rid}}).text,
              "no open file with the handle " + rid);
    EXPECT_EQ(json("plugin:resources|close", {{"rid", std::stoi(rid)}}).text, "no resource with the handle " + rid);
    EXPECT_EQ(call("plugin:fs|write", "x", {{"content-type", "application/octet-stream"}}).text, "missing header rid");
    // The whole header has to be a number. A lenient parse would read "1x" as handle 1 and write
    // to whatever that is.
    EXPECT_EQ(call("plugin:fs|write", "x", {{"content-type", "application/octet-stream"}, {"rid", "1x"}}).text,
              "invalid header rid");
    // Opening without options does not create a missing file, although the path is inside the
    // scope.
    EXPECT_THAT(json("plugin:fs|open", {{"path", (downloads / "none.txt").string()}}).text,
                ::testing::StartsWith("failed to open file at path: "));

    // A new page load closes what the old page held.
    platform->windows.at(0)->handlers.on_page_load_started();
    // The handle opened for appending was never closed by the page, so the count drops from 1 to 0
    // through the page load alone.
    EXPECT_EQ(platform->open_files, 0);
}

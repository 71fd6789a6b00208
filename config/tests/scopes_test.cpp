/*
 * Checks which paths and URLs the scopes from build_global_scopes let through, and how the glob
 * patterns beneath match. The path tests build a real directory tree with symbolic links under the
 * temporary directory, because a check has to see where a link leads. The scope learns its
 * download folder from a callback, so the folder of the user running the tests plays no part. The
 * URL and glob tests need no files.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tavrin/config/scopes.hpp"

using namespace tavrin::config;
namespace fs = std::filesystem;

namespace {

class FileScopeTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("tavrin-scope-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A tree left by an earlier run with the same process id must go first, since
        // create_symlink throws when the link already exists.
        fs::remove_all(root_);
        fs::create_directories(downloads() / "sub");
        fs::create_directories(root_ / "elsewhere");
        // The links come after both folders, as a link needs its parent directory. secret.txt
        // itself is not created, so file-link-out dangles and must be refused by where it points.
        fs::create_symlink(root_ / "elsewhere", downloads() / "link-out");
        fs::create_symlink(root_ / "elsewhere" / "secret.txt", downloads() / "file-link-out");
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path downloads() const { return root_ / "Downloads"; }
    FileScope scope() const {
        // The callback captures the fixture, so a scope must not outlive its test.
        return FileScope(build_global_scopes().at("fs"), [this](std::string_view variable) -> std::optional<fs::path> {
            if (variable == "$DOWNLOAD") return downloads();
            return std::nullopt;
        });
    }
    static std::string text(const fs::path& p) { return p.string(); }

    fs::path root_;
};

}  // namespace

TEST_F(FileScopeTest, DownloadsAndItsDirectEntriesOnly) {
    const FileScope s = scope();
    EXPECT_TRUE(s.check(text(downloads() / "snippets-export-2025-01-31.json")).allowed);
    EXPECT_TRUE(s.check(text(downloads())).allowed);
    EXPECT_TRUE(s.check(text(downloads() / "./a.png")).allowed);
    // Dot segments are resolved before matching: sub/../a.png becomes a.png, a direct entry,
    // although sub/a.png is refused below.
    EXPECT_TRUE(s.check(text(downloads() / "sub" / ".." / "a.png")).allowed);

    // Several entries would pass a plain prefix comparison: Downloads-other begins with the same
    // characters as Downloads, and Downloads/../elsewhere begins with the folder itself. The last
    // entry holds a NUL byte, after which a C file call would stop reading and see the allowed
    // a.txt.
    const std::vector<std::string> refused{
        text(downloads() / "sub" / "a.png"),
        text(downloads() / ".." / "x"),
        text(downloads()) + "/../elsewhere/a.txt",
        text(downloads() / "link-out" / "a.txt"),  // a link leading out of the folder
        text(downloads() / "file-link-out"),
        text(root_ / "elsewhere" / "a.txt"),
        text(downloads()) + "-other/a.txt",
        "relative/a.txt",
        "",
        std::string(text(downloads() / "a.txt")) + std::string(1, '\0') + "x",
    };
    for (const auto& path : refused) {
        const auto check = s.check(path);
        EXPECT_FALSE(check.allowed) << path;
        // The message repeats the path as it was passed in, not the normalised form, and the
        // comparison covers the bytes after the NUL too.
        EXPECT_EQ(check.error, "forbidden path: " + path);
    }
}

TEST_F(FileScopeTest, ResolvedPathIsTheNormalisedOne) {
    const auto check = scope().check(text(downloads() / "sub" / ".." / "a.png"));
    ASSERT_TRUE(check.allowed);
    // a.png does not exist, and the temporary directory may itself be a link, so the expected
    // value resolves the folder and then appends the name.
    EXPECT_EQ(check.resolved, fs::weakly_canonical(downloads()) / "a.png");
}

TEST_F(FileScopeTest, ADialogChosenFileJoinsTheScopeForTheRun) {
    FileScope s = scope();
    const fs::path chosen = root_ / "elsewhere" / "export.pdf";
    EXPECT_FALSE(s.check(text(chosen)).allowed);
    // The grant covers this one file and not its folder: other.pdf beside it stays refused.
    s.allow_file(chosen);
    EXPECT_TRUE(s.check(text(chosen)).allowed);
    EXPECT_TRUE(s.check(text(root_ / "elsewhere" / "." / "export.pdf")).allowed);
    EXPECT_FALSE(s.check(text(root_ / "elsewhere" / "other.pdf")).allowed);
    EXPECT_FALSE(scope().check(text(chosen)).allowed);  // a new run starts without it
}

TEST_F(FileScopeTest, NoDownloadsFolderAllowsNothing) {
    // Without a folder the variable has no value, so even a path in the existing Downloads tree is
    // refused.
    const FileScope s(build_global_scopes().at("fs"), [](std::string_view) { return std::nullopt; });
    EXPECT_FALSE(s.check(text(downloads() / "a.txt")).allowed);
}

TEST(UrlScope, WebMailAndTelephoneLinksOnly) {
    const UrlScope s(build_global_scopes().at("opener"));
    for (const char* url : {"https://tavrin.ai/pricing", "http://example.com", "mailto:someone@example.com",
                            "tel:+491234", "HTTPS://EXAMPLE.COM/a?b#c",
                            // Read as browsers read it (the new line dropped); the opener opens that form.
                            "https://exa\nmple.com/"}) {
        EXPECT_FALSE(s.refuse(url).has_value()) << url;
    }
    for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "tavrin://auth/callback", "ftp://x",
                            "https://exa mple.com", "not a url", "", "//example.com"}) {
        // No value means the URL may be opened; a value is the refusal text, which quotes the
        // input unchanged.
        const auto refusal = s.refuse(url);
        ASSERT_TRUE(refusal.has_value()) << url;
        EXPECT_EQ(*refusal, std::string("Not allowed to open url ") + url);
    }
}

TEST(Glob, WildcardsAndSeparators) {
    EXPECT_TRUE(GlobPattern("main").matches("main"));
    EXPECT_FALSE(GlobPattern("main").matches("main2"));
    EXPECT_FALSE(GlobPattern("main").matches("mai"));
    EXPECT_TRUE(GlobPattern("https://*").matches("https://a/b/c"));
    EXPECT_TRUE(GlobPattern("/d/*", true).matches("/d/a"));
    EXPECT_FALSE(GlobPattern("/d/*", true).matches("/d/a/b"));
    EXPECT_TRUE(GlobPattern("/d/**", true).matches("/d/a/b"));
    EXPECT_TRUE(GlobPattern("a?c").matches("abc"));
    EXPECT_TRUE(GlobPattern("/x\\*y", true).matches("/x*y"));
    EXPECT_FALSE(GlobPattern("/x\\*y", true).matches("/xzy"));
}

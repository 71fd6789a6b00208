/*
 * Packs a small site in memory and checks how its files are stored, found, decompressed, typed and
 * hashed. site() feeds InMemoryTable, whose table() goes to serve_asset, so packer and reader are
 * tested together. The files are chosen to compete: docs exists as a page and as a folder, and the
 * two index- scripts change places with the letter case used for sorting. A request that matches
 * no file ends at /index.html, unless that is absent too.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "asset_packer.hpp"
#include "table_builder.hpp"
#include "tavrin/config/asset_serving.hpp"

using namespace tavrin;
using config::serve_asset;
using test_support::bytes_of;
using test_support::InMemoryTable;

namespace {

std::vector<assetgen::SourceFile> site() {
    return {
        {"/index.html", bytes_of("<!doctype html><title>shell</title>")},
        {"/assets/index-Bf4NM9Jj.js", bytes_of("console.log('main');")},
        {"/assets/index-B_UvuqIx.js", bytes_of("console.log('chunk');")},
        {"/assets/app.css", bytes_of("body{}")},
        {"/docs.html", bytes_of("<!doctype html>docs page")},
        {"/docs/index.html", bytes_of("<!doctype html>docs folder")},
        {"/guide/index.html", bytes_of("<!doctype html>guide folder")},
        {"/robots.txt", bytes_of("User-agent: *")},
        {"/empty.txt", {}},
    };
}

std::string text_of(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// Gives a missing answer a text that no path in site() equals, so a failed comparison prints what
// was served.
std::string served_path(const config::EmbeddedAssetTable& table, std::string_view request) {
    const auto served = serve_asset(table, request);
    return served ? served->path : "<none>";
}

}  // namespace

TEST(AssetTable, GetReturnsTheOriginalBytesAndIterateTheStoredOnes) {
    InMemoryTable memory(site());
    const auto& table = memory.table();
    EXPECT_EQ(text_of(*table.get("/assets/app.css")), "body{}");
    EXPECT_EQ(table.get("/empty.txt")->size(), 0u);
    std::size_t visited = 0;
    table.iterate([&](std::string_view path, std::span<const std::uint8_t> stored) {
        ++visited;
        const auto original = table.get(path);
        ASSERT_TRUE(original.has_value()) << path;
        EXPECT_EQ(config::decompress_asset(stored), original);  // handed out still compressed
    });
    // Without this count, an iterate that never called back would pass.
    EXPECT_EQ(visited, site().size());
    EXPECT_EQ(table.displacements().size(), 2u);  // ceil(9 / 5)
}

TEST(AssetTable, StreamsDeclareAFourMebibyteWindow) {
    InMemoryTable memory(site());
    for (const auto& entry : memory.packed().entries) {
        // Even /empty.txt has to produce a stream, since its first byte is read next. The expected
        // low four bits are 1 + 5 * 2 = 11, or 0x0B.
        ASSERT_FALSE(entry.compressed.empty());
        // WBITS in the stream header: bit 0 set, then 22 - 17 = 5 in the next three bits.
        EXPECT_EQ(entry.compressed[0] & 0x0F, 0x0B) << entry.path;
    }
}

TEST(AssetServing, FallbacksFindThePageShell) {
    InMemoryTable memory(site());
    const auto& table = memory.table();
    // site() has both /docs.html and /docs/index.html, so the /docs row settles which is tried
    // first. Routes without a file, such as /auth/callback, get the page shell.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"/", "/index.html"},
        {"", "/index.html"},
        {"/index.html", "/index.html"},
        {"/app", "/index.html"},
        {"/app?view=trash#x", "/index.html"},
        {"/auth/callback", "/index.html"},
        {"/snip/6f1e0c2a-8b7d-4c3e-9a51-2f0d4b6e7c89", "/index.html"},
        {"/docs", "/docs.html"},  // name + ".html" before name + "/index.html"
        {"/guide", "/guide/index.html"},
        {"/guide/", "/guide/index.html"},
        {"assets/app.css", "/assets/app.css"},
        {"/assets/app%2Ecss", "/assets/app.css"},
        {"/ASSETS/APP.CSS", "/index.html"},  // exact case only
        {"/Index.html", "/index.html"},
    };
    for (const auto& [request, expected] : cases) EXPECT_EQ(served_path(table, request), expected) << request;
}

TEST(AssetServing, HostileRequestPathsNeverLeaveTheTable) {
    InMemoryTable memory(site());
    const auto& table = memory.table();
    // The list mixes encoded NULs, parent steps, invalid UTF-8, broken percent escapes and very
    // long names. None is a stored path, so the shell must answer them all.
    const std::vector<std::string> requests{
        "/%00",
        "/index.html%00.js",
        "/../../etc/passwd",
        "/assets/../../../etc/passwd",
        "/%2e%2e/%2e%2e/etc/passwd",
        "/\xff\xfe",
        "/%ff%c0%80",
        "/%",
        "/%zz",
        std::string(10000, 'a'),
        "/" + std::string(10000, '/'),
    };
    for (const auto& request : requests) {
        const auto served = serve_asset(table, request);
        ASSERT_TRUE(served.has_value());
        EXPECT_EQ(served->path, "/index.html");
        EXPECT_EQ(text_of(served->bytes), "<!doctype html><title>shell</title>");
    }
}

TEST(AssetServing, CorruptStreamCountsAsAbsent) {
    InMemoryTable memory(site());
    // This is a copy, so css keeps the good stream while replace_stream changes the table's; the
    // last case builds on it again.
    auto stored = memory.packed().entries;
    const auto css = std::find_if(stored.begin(), stored.end(), [](auto& e) { return e.path == "/assets/app.css"; });
    auto broken = css->compressed;
    broken.resize(broken.size() / 2);  // truncated
    memory.replace_stream("/assets/app.css", broken);
    EXPECT_FALSE(memory.table().get("/assets/app.css").has_value());
    // An unreadable stylesheet is treated like a missing one, so the request falls through to the
    // shell.
    EXPECT_EQ(served_path(memory.table(), "/assets/app.css"), "/index.html");

    memory.replace_stream("/assets/app.css", bytes_of("\xff\xff\xff\xff garbage"));
    EXPECT_FALSE(memory.table().get("/assets/app.css").has_value());

    auto trailing = css->compressed;
    // The stream itself is whole here; one extra byte after its end is enough to refuse it.
    trailing.push_back(0);
    memory.replace_stream("/assets/app.css", trailing);
    EXPECT_FALSE(memory.table().get("/assets/app.css").has_value());
}

TEST(AssetServing, NoTableMeansNoAnswer) {
    const config::AssetTableData empty{};
    const config::EmbeddedAssetTable table(empty);
    EXPECT_FALSE(table.get("/index.html").has_value());
    // The shell is the last fallback, and with no entries it is missing as well.
    EXPECT_FALSE(serve_asset(table, "/").has_value());
}

TEST(AssetServing, MediaTypesFollowNameThenContent) {
    const auto png = bytes_of("\x89PNG\r\n\x1a\n....");
    struct Case {
        std::string path;
        std::vector<std::uint8_t> content;
        std::string expected;
    };
    // Rows with empty content can be decided by name alone. /badge and /page have no extension, so
    // their content decides, and /blob gets the general type. The wasm row passes its length
    // because a plain literal would end at the leading NUL.
    const std::vector<Case> cases{
        {"/index.html", bytes_of("<!doctype html>"), "text/html"},
        {"/assets/a.js", bytes_of("export {}"), "text/javascript"},
        {"/assets/a.css", {}, "text/css"},
        {"/assets/sqlite.wasm", bytes_of(std::string("\0asm", 4)), "application/wasm"},
        {"/logo.PNG", png, "image/png"},
        {"/company-logos/x.jpg", {}, "image/jpeg"},
        {"/favicon.ico", {}, "image/vnd.microsoft.icon"},
        {"/placeholder.svg", {}, "image/svg+xml"},
        {"/robots.txt", {}, "text/plain"},
        {"/badge", png, "image/png"},
        {"/page", bytes_of("<!DOCTYPE html><html>"), "text/html"},
        {"/blob", bytes_of("\x01\x02"), "application/octet-stream"},
    };
    for (const auto& c : cases) { EXPECT_EQ(config::media_type_for(c.path, c.content), c.expected) << c.path; }
}

TEST(AssetServing, LookupPathsArePercentDecodedWithInvalidUtf8Replaced) {
    EXPECT_EQ(config::asset_lookup_path("/a%20b"), "/a b");
    // E2 82 begins a three-byte character that A cannot continue, so the pair becomes one U+FFFD,
    // EF BF BD. The literal is split because \xBDA would be read as a single escape.
    EXPECT_EQ(config::asset_lookup_path("/%E2%82A"),
              "/\xEF\xBF\xBD"
              "A");
    EXPECT_EQ(config::asset_lookup_path("/a/b/"), "/a/b");
    EXPECT_EQ(config::asset_lookup_path("/"), "/index.html");
}

TEST(ScriptHashes, AreRecomputedFromTheScriptsInUpperCasePathOrder) {
    InMemoryTable memory(site());
    const auto& table = memory.table();
    std::vector<std::string> expected;
    // In upper case the names differ at F (0x46) against _ (0x5F), so Bf4NM9Jj comes first. By
    // plain bytes f (0x66) would follow _ and the order would turn round.
    for (const char* path : {"/assets/index-Bf4NM9Jj.js", "/assets/index-B_UvuqIx.js"}) {
        expected.push_back(assetgen::sha256_script_hash(*table.get(path)));
    }
    std::vector<std::string> actual;
    for (const auto& h : table.script_hashes()) actual.emplace_back(h.value);
    EXPECT_EQ(actual, expected);
    for (const auto& h : actual) {
        // A digest of 32 bytes makes 44 base64 characters, ending in one =. With the 8 characters
        // of 'sha256- and the closing quote that is 53.
        EXPECT_EQ(h.size(), 53u);
        EXPECT_TRUE(h.starts_with("'sha256-") && h.ends_with("='"));
    }
    EXPECT_EQ(table.script_hashes_for_page("/index.html").size(), 2u);  // no page entries
}

TEST(ScriptHashes, KnownDigestAndOrdering) {
    EXPECT_EQ(assetgen::sha256_script_hash(bytes_of("abc")), "'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='");
    EXPECT_TRUE(assetgen::upper_case_path_less("/assets/index-Bf4NM9Jj.js", "/assets/index-B_UvuqIx.js"));
    EXPECT_FALSE(assetgen::upper_case_path_less("/assets/index-B_UvuqIx.js", "/assets/index-Bf4NM9Jj.js"));
    // By plain bytes a (0x61) would come after B (0x42).
    EXPECT_TRUE(assetgen::upper_case_path_less("/a.js", "/B.js"));
    EXPECT_EQ(assetgen::base64(bytes_of("")), "");
    // One byte beyond a group of three takes two padding signs, two bytes take one, and a full
    // group none.
    EXPECT_EQ(assetgen::base64(bytes_of("f")), "Zg==");
    EXPECT_EQ(assetgen::base64(bytes_of("fo")), "Zm8=");
    EXPECT_EQ(assetgen::base64(bytes_of("foo")), "Zm9v");
}

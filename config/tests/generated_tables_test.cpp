// The tables the generator writes as C++ source: the fixture site and the web application's build.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "asset_packer.hpp"
#include "tavrin/config/asset_serving.hpp"

namespace tavrin::config {
// Declared by hand, so the name and namespace must match the generated definition or the link
// fails.
const AssetTableData& fixture_asset_data();
}

using namespace tavrin;

namespace {

// Compares a table with the folder it was made from, reading the files anew so that an outdated
// table fails. A failed ASSERT leaves this helper but not the test that called it, so the caller's
// later checks still run.
void expect_table_matches_folder(const config::EmbeddedAssetTable& table, const std::filesystem::path& root) {
    const auto files = assetgen::read_folder(root);
    // Equal counts, together with the lookup of every folder file below, leave no room for extra
    // entries.
    ASSERT_EQ(table.entries().size(), files.size());
    // The division rounds up: 10 files need 2 displacements and 11 need 3.
    EXPECT_EQ(table.displacements().size(), (files.size() + 4) / 5);
    std::vector<std::string> script_paths;
    for (const auto& file : files) {
        const auto got = table.get(file.path);
        ASSERT_TRUE(got.has_value()) << file.path;
        EXPECT_EQ(*got, file.bytes) << file.path;
        if (file.path.ends_with(".js")) script_paths.push_back(file.path);
    }
    // The hashes are matched to scripts by position alone, so the paths must be put in upper-case
    // order before the two lists are walked together.
    std::sort(script_paths.begin(), script_paths.end(), assetgen::upper_case_path_less);
    ASSERT_EQ(table.script_hashes().size(), script_paths.size());
    for (std::size_t i = 0; i < script_paths.size(); ++i) {
        EXPECT_EQ(table.script_hashes()[i].value, assetgen::sha256_script_hash(*table.get(script_paths[i])));
        EXPECT_EQ(table.script_hashes()[i].kind, config::HashKind::Script);
    }
}

}  // namespace

TEST(GeneratedFixtureTable, HoldsEveryFileWithItsHashes) {
    const config::EmbeddedAssetTable table(config::fixture_asset_data());
    expect_table_matches_folder(table, TAVRIN_FIXTURE_SITE);
    // Bf4NM9Jj before B_UvuqIx: "_" sorts after the letters in upper case.
    const auto hashes = table.script_hashes();
    // The lines below index hashes[1] and hashes[2], so a short list must stop the test.
    ASSERT_EQ(hashes.size(), 3u);
    EXPECT_EQ(std::string(hashes[1].value), assetgen::sha256_script_hash(*table.get("/assets/index-Bf4NM9Jj.js")));
    EXPECT_EQ(std::string(hashes[2].value), assetgen::sha256_script_hash(*table.get("/assets/index-B_UvuqIx.js")));
}

TEST(GeneratedFixtureTable, ServesRoutesFilesAndMediaTypes) {
    const config::EmbeddedAssetTable table(config::fixture_asset_data());
    // A failed ASSERT returns from this lambda alone, so the remaining rows are still tried.
    const auto expect = [&](std::string_view request, std::string_view path, std::string_view type) {
        const auto served = config::serve_asset(table, request);
        ASSERT_TRUE(served.has_value()) << request;
        EXPECT_EQ(served->path, path) << request;
        EXPECT_EQ(served->media_type, type) << request;
    };
    expect("/", "/index.html", "text/html");
    expect("/app", "/index.html", "text/html");
    expect("/snip/abc", "/index.html", "text/html");
    expect("/docs", "/docs.html", "text/html");
    expect("/guide", "/guide/index.html", "text/html");
    expect("/assets/empty.wasm", "/assets/empty.wasm", "application/wasm");
    expect("/assets/index-Bf4NM9Jj.js", "/assets/index-Bf4NM9Jj.js", "text/javascript");
    // The name has no extension, so image/png has to come from the content.
    expect("/badge", "/badge", "image/png");
    // The type follows the file served, not the request: the upper-case name misses, and the shell
    // goes out as HTML despite the .png.
    expect("/LOGO.png", "/index.html", "text/html");
}

TEST(GeneratedAppTable, HoldsTheWebApplicationBuild) {
    const config::EmbeddedAssetTable table(config::embedded_asset_data());
    expect_table_matches_folder(table, TAVRIN_WEB_DIST);
    ASSERT_TRUE(table.get("/index.html").has_value());
    std::size_t stored = 0;
    // data_size counts stored bytes, so a zero sum would mean entries without data.
    for (const auto& entry : table.entries()) stored += entry.data_size;
    EXPECT_GT(stored, 0u);
}

TEST(GeneratedAppTable, ShipsTheImagesBesideThePageShell) {
    const config::EmbeddedAssetTable table(config::embedded_asset_data());
    const std::vector<std::pair<const char*, const char*>> images{
        {"/tavrin-ai-box.png", "image/png"},
        {"/tavrin-ai-social-cover.png", "image/png"},
        {"/tavrin-ai-logo.png", "image/png"},
        {"/placeholder.svg", "image/svg+xml"},
        {"/favicon.ico", "image/vnd.microsoft.icon"},
        {"/company-logos/company-1.png", "image/png"},
        {"/company-logos/company-2.png", "image/png"},
        {"/company-logos/company-3.png", "image/png"},
        {"/company-logos/company-4.png", "image/png"},
        {"/company-logos/company-5.png", "image/png"},
        {"/company-logos/company-6.jpg", "image/jpeg"},
    };
    for (const auto& [path, type] : images) {
        const auto served = config::serve_asset(table, path);
        ASSERT_TRUE(served) << path;
        // A missing image would still get an answer, namely the shell. The path shows that the
        // image itself was found.
        EXPECT_EQ(served->path, path);
        EXPECT_EQ(served->media_type, type) << path;
    }
}

#ifdef __linux__
// The compressed streams are the program's read-only data, not copies made at start.
TEST(GeneratedAppTable, StreamsLieInReadOnlyMemory) {
    const config::EmbeddedAssetTable table(config::embedded_asset_data());
    // The first entry's stream is the sample whose address is looked up in the process's memory
    // map.
    const auto address = reinterpret_cast<std::uintptr_t>(table.entries()[0].data);
    std::ifstream maps("/proc/self/maps");
    std::string line;
    bool found = false;
    while (std::getline(maps, line)) {
        std::uintptr_t from = 0, to = 0;
        char permissions[5] = {};
        // Four permission letters and the closing NUL fill the five-byte buffer, which is why %4s
        // limits the read.
        if (std::sscanf(line.c_str(), "%lx-%lx %4s", &from, &to, permissions) != 3) continue;
        // A mapping runs from its first address up to, but not including, its second.
        if (address < from || address >= to) continue;
        found = true;
        EXPECT_EQ(permissions[1], '-') << line;  // not writable
    }
    // Without this the test would pass when no mapping held the address.
    EXPECT_TRUE(found);
}
#endif

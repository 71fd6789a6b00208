// Time to serve the main script from the embedded table (lookup + brotli) against reading the
// same file from disk.   asset_serve_bench <dist-folder>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>

#include "tavrin/config/asset_serving.hpp"

namespace {

std::string main_script(const std::filesystem::path& dist) {
    std::ifstream page(dist / "index.html");
    std::stringstream text;
    text << page.rdbuf();
    std::smatch match;
    const std::string html = text.str();
    if (std::regex_search(html, match, std::regex(R"(src="(/assets/[^"]+\.js)\")"))) return match[1];
    return "/index.html";
}

template <class F>
double microseconds_per_call(int rounds, F&& body) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) body();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    return std::chrono::duration<double, std::micro>(elapsed).count() / rounds;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) { std::cerr << "usage: asset_serve_bench <dist-folder>\n"; return 2; }
    const std::filesystem::path dist = argv[1];
    const tavrin::config::EmbeddedAssetTable table(tavrin::config::embedded_asset_data());
    const std::string path = main_script(dist);
    const auto* stored = table.find(path);
    if (!stored) { std::cerr << path << " is not in the table\n"; return 1; }

    std::size_t bytes = 0;
    const int rounds = 200;
    const double table_us = microseconds_per_call(rounds, [&] {
        const auto served = tavrin::config::serve_asset(table, path);
        bytes = served->bytes.size();
    });
    std::size_t disk_bytes = 0;
    const double disk_us = microseconds_per_call(rounds, [&] {
        std::ifstream in(dist / path.substr(1), std::ios::binary);
        std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        disk_bytes = data.size();
    });
    std::cout << "main script " << path << ": " << bytes << " bytes (" << stored->data_size << " stored)\n"
              << "  served from the table: " << table_us << " us per request\n"
              << "  read from disk (warm): " << disk_us << " us per read (" << disk_bytes << " bytes)\n";
    return bytes == disk_bytes ? 0 : 1;
}

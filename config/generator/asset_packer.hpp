#pragma once
// Turns the web application's build output into the embedded asset table's C++ source.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin::assetgen {

struct SourceFile {
    std::string path;  // "/assets/index-x.js": leading "/" and "/" between folders
    std::vector<std::uint8_t> bytes;
};

struct PackedAsset {
    std::string path;
    std::vector<std::uint8_t> compressed;
    std::size_t original_size = 0;
};

struct PackedTable {
    std::uint64_t hash_key = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> displacements;
    std::vector<PackedAsset> entries;        // in slot order
    std::vector<std::string> script_hashes;  // "'sha256-…'" in path order
};

inline constexpr int kBrotliWindowBits = 22;

std::vector<SourceFile> read_folder(const std::filesystem::path& root);
std::vector<std::uint8_t> brotli_compress(std::span<const std::uint8_t> bytes, int quality);
std::string base64(std::span<const std::uint8_t> bytes);
std::string sha256_script_hash(std::span<const std::uint8_t> bytes);
// Path order of the script hashes: by the upper-case form, byte by byte.
bool upper_case_path_less(std::string_view a, std::string_view b);

PackedTable pack(std::vector<SourceFile> files, int quality, std::uint64_t seed);
std::string emit_source(const PackedTable& table, std::string_view function_name);

// A cheap fingerprint (paths, sizes, modification times) to skip work when nothing changed.
std::string folder_fingerprint(const std::filesystem::path& root);

}  // namespace tavrin::assetgen

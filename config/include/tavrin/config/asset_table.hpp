#pragma once
// The web application embedded in the program: brotli streams in read-only data, found by a
// perfect hash of their paths. Nothing is copied at start; each get decompresses afresh.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "tavrin/config/perfect_hash.hpp"

namespace tavrin::config {

struct StoredAsset {
    const char* path;
    std::size_t path_size;
    const std::uint8_t* data;  // one brotli stream
    std::size_t data_size;

    std::string_view path_view() const { return {path, path_size}; }
    std::span<const std::uint8_t> bytes() const { return {data, data_size}; }
};

enum class HashKind { Script, Style };

struct ScriptHash {
    HashKind kind;
    const char* value;  // "'sha256-<base64>'"
};

struct PageScriptHashesEntry {
    const char* path;
    const ScriptHash* hashes;
    std::size_t count;
};

// Plain data as the generator emits it; every pointer refers to read-only data of the program.
struct AssetTableData {
    std::uint64_t hash_key;
    const Displacement* displacements;
    std::size_t displacement_count;
    const StoredAsset* entries;
    std::size_t entry_count;
    const ScriptHash* script_hashes;
    std::size_t script_hash_count;
    std::uint64_t page_hash_key;
    const Displacement* page_displacements;
    std::size_t page_displacement_count;
    const PageScriptHashesEntry* page_entries;
    std::size_t page_entry_count;
};

// Decompresses one brotli stream; absent when the stream is corrupt or truncated.
std::optional<std::vector<std::uint8_t>> decompress_asset(std::span<const std::uint8_t> stream);

class EmbeddedAssetTable {
public:
    explicit EmbeddedAssetTable(const AssetTableData& data) : data_(&data) {}

    void setup() const {}
    std::optional<std::vector<std::uint8_t>> get(std::string_view path) const;
    const StoredAsset* find(std::string_view path) const;
    // Every (path, stored bytes) pair in table order; the bytes are still compressed.
    void iterate(const std::function<void(std::string_view, std::span<const std::uint8_t>)>& visit) const;
    std::vector<ScriptHash> script_hashes_for_page(std::string_view html_path) const;

    std::span<const ScriptHash> script_hashes() const { return {data_->script_hashes, data_->script_hash_count}; }
    std::span<const StoredAsset> entries() const { return {data_->entries, data_->entry_count}; }
    std::span<const Displacement> displacements() const { return {data_->displacements, data_->displacement_count}; }
    std::uint64_t hash_key() const { return data_->hash_key; }

private:
    const AssetTableData* data_;
};

// The table generated from the web application's build output at build time.
const AssetTableData& embedded_asset_data();

}  // namespace tavrin::config

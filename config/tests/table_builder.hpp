#pragma once
// Builds an asset table in memory with the generator's own packing code, for lookup tests.
#include <deque>
#include <string>
#include <vector>

#include "asset_packer.hpp"
#include "tavrin/config/asset_table.hpp"

namespace tavrin::test_support {

class InMemoryTable {
public:
    explicit InMemoryTable(std::vector<assetgen::SourceFile> files, int quality = 5);
    const config::EmbeddedAssetTable& table() const { return table_; }
    const assetgen::PackedTable& packed() const { return packed_; }
    // Overwrites the stored stream of one path (for corrupt-stream cases).
    void replace_stream(const std::string& path, std::vector<std::uint8_t> bytes);

private:
    void rebuild_views();

    assetgen::PackedTable packed_;
    std::vector<config::StoredAsset> entries_;
    std::deque<std::string> hash_texts_;
    std::vector<config::ScriptHash> hashes_;
    config::AssetTableData data_{};
    config::EmbeddedAssetTable table_{data_};
};

std::vector<std::uint8_t> bytes_of(std::string_view text);

}  // namespace tavrin::test_support

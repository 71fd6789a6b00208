/*
 * Packs source files with the generator's code and presents the result as an asset table in
 * memory. The table data consists of raw pointers into the packed bytes and the view vectors, so
 * rebuild_views has to run after each change to them.
 */
#include "table_builder.hpp"

namespace tavrin::test_support {

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

InMemoryTable::InMemoryTable(std::vector<assetgen::SourceFile> files, int quality)
    : packed_(assetgen::pack(std::move(files), quality, 42)) {
    rebuild_views();
}

void InMemoryTable::replace_stream(const std::string& path, std::vector<std::uint8_t> bytes) {
    for (auto& e : packed_.entries)
        if (e.path == path) e.compressed = std::move(bytes);
    // The move gives the entry another buffer, so the pointer and size in the old view no longer
    // hold.
    rebuild_views();
}

void InMemoryTable::rebuild_views() {
    entries_.clear();
    for (const auto& e : packed_.entries) {
        entries_.push_back({e.path.data(), e.path.size(), e.compressed.data(), e.compressed.size()});
    }
    // The texts are all in place before c_str is taken from them, because adding or moving strings
    // later could leave those pointers dangling.
    hash_texts_.assign(packed_.script_hashes.begin(), packed_.script_hashes.end());
    hashes_.clear();
    for (const auto& h : hash_texts_) hashes_.push_back({config::HashKind::Script, h.c_str()});
    // Filled last, when the vectors have stopped growing; a push_back after this could move their
    // storage.
    data_ = config::AssetTableData{packed_.hash_key,
                                   packed_.displacements.data(),
                                   packed_.displacements.size(),
                                   entries_.data(),
                                   entries_.size(),
                                   hashes_.data(),
                                   hashes_.size(),
                                   0,
                                   nullptr,
                                   0,
                                   nullptr,
                                   0};
}

}  // namespace tavrin::test_support

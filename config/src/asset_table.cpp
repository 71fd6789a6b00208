#include "tavrin/config/asset_table.hpp"

#include <brotli/decode.h>

#include <array>
#include <memory>

namespace tavrin::config {

std::optional<std::vector<std::uint8_t>> decompress_asset(std::span<const std::uint8_t> stream) {
    std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
    if (!decoder) return std::nullopt;

    std::vector<std::uint8_t> out;
    out.reserve(stream.size());
    std::array<std::uint8_t, 4096> in_buffer{};
    std::array<std::uint8_t, 4096> out_buffer{};
    std::size_t consumed = 0;
    std::size_t available_in = 0;
    const std::uint8_t* next_in = in_buffer.data();

    for (;;) {
        if (available_in == 0 && consumed < stream.size()) {
            const std::size_t chunk = std::min(in_buffer.size(), stream.size() - consumed);
            std::copy_n(stream.data() + consumed, chunk, in_buffer.data());
            consumed += chunk;
            available_in = chunk;
            next_in = in_buffer.data();
        }
        std::size_t available_out = out_buffer.size();
        std::uint8_t* next_out = out_buffer.data();
        const BrotliDecoderResult result = BrotliDecoderDecompressStream(
            decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
        out.insert(out.end(), out_buffer.data(), next_out);
        switch (result) {
            case BROTLI_DECODER_RESULT_SUCCESS:
                // Bytes after the end of the stream mean it is not the stream that was stored.
                if (available_in != 0 || consumed != stream.size()) return std::nullopt;
                return out;
            case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
                break;
            case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
                if (consumed == stream.size()) return std::nullopt;  // truncated
                break;
            case BROTLI_DECODER_RESULT_ERROR:
            default:
                return std::nullopt;
        }
    }
}

const StoredAsset* EmbeddedAssetTable::find(std::string_view path) const {
    const auto slot = perfect_hash_slot(path, data_->hash_key, data_->displacements,
                                        data_->displacement_count, data_->entry_count);
    if (!slot) return nullptr;
    const StoredAsset& entry = data_->entries[*slot];
    return entry.path_view() == path ? &entry : nullptr;
}

std::optional<std::vector<std::uint8_t>> EmbeddedAssetTable::get(std::string_view path) const {
    const StoredAsset* entry = find(path);
    if (!entry) return std::nullopt;
    return decompress_asset(entry->bytes());
}

void EmbeddedAssetTable::iterate(
    const std::function<void(std::string_view, std::span<const std::uint8_t>)>& visit) const {
    for (const StoredAsset& entry : entries()) visit(entry.path_view(), entry.bytes());
}

std::vector<ScriptHash> EmbeddedAssetTable::script_hashes_for_page(std::string_view html_path) const {
    std::vector<ScriptHash> hashes(script_hashes().begin(), script_hashes().end());
    const auto slot = perfect_hash_slot(html_path, data_->page_hash_key, data_->page_displacements,
                                        data_->page_displacement_count, data_->page_entry_count);
    if (slot) {
        const PageScriptHashesEntry& page = data_->page_entries[*slot];
        if (std::string_view(page.path) == html_path) hashes.insert(hashes.end(), page.hashes, page.hashes + page.count);
    }
    return hashes;
}

}  // namespace tavrin::config

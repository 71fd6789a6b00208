/*
 * Looks up embedded files by path and unpacks them. A path is hashed to a single slot, the path
 * stored there is compared with the one asked for, and only then is the entry's Brotli stream
 * decompressed. Script hashes for pages use a second hash table of the same kind, with its own key
 * and displacements.
 */
#include "tavrin/config/asset_table.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <memory>

namespace tavrin::config {

std::optional<std::vector<std::uint8_t>> decompress_asset(std::span<const std::uint8_t> stream) {
    std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
    if (!decoder) return std::nullopt;

    // The whole stream goes in at once and the output is written in place, in a buffer that
    // doubles when full: small steps through copies cost more than the decoding itself (the main
    // script is served at every start).
    std::vector<std::uint8_t> out(std::max<std::size_t>(stream.size() * 4, 64 * 1024));
    // The decoder moves next_in forward and counts available_in down itself, so both carry over
    // from one pass to the next.
    std::size_t available_in = stream.size();
    const std::uint8_t* next_in = stream.data();
    std::size_t written = 0;
    for (;;) {
        // Worked out anew on each pass, because the resize below may move the buffer and leave an
        // old pointer dangling.
        std::size_t available_out = out.size() - written;
        std::uint8_t* next_out = out.data() + written;
        const BrotliDecoderResult result =
            BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
        written = static_cast<std::size_t>(next_out - out.data());
        switch (result) {
            case BROTLI_DECODER_RESULT_SUCCESS:
                // Bytes after the end of the stream mean it is not the stream that was stored.
                if (available_in != 0) return std::nullopt;
                out.resize(written);
                return out;
            case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
                // A 10,000-byte stream starts with 65,536 bytes of room, then 131,072, and so on;
                // resize keeps what is already written.
                out.resize(out.size() * 2);
                break;
            case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:  // truncated
            case BROTLI_DECODER_RESULT_ERROR:
            default:
                return std::nullopt;
        }
    }
}

const StoredAsset* EmbeddedAssetTable::find(std::string_view path) const {
    const auto slot =
        perfect_hash_slot(path, data_->hash_key, data_->displacements, data_->displacement_count, data_->entry_count);
    if (!slot) return nullptr;
    const StoredAsset& entry = data_->entries[*slot];
    // The hash gives a slot for unknown paths as well, so only this comparison tells a stored path
    // from a missing one.
    return entry.path_view() == path ? &entry : nullptr;
}

std::optional<std::vector<std::uint8_t>> EmbeddedAssetTable::get(std::string_view path) const {
    const StoredAsset* entry = find(path);
    if (!entry) return std::nullopt;
    // A damaged stream gives the same absent result as an unknown path.
    return decompress_asset(entry->bytes());
}

void EmbeddedAssetTable::iterate(
    const std::function<void(std::string_view, std::span<const std::uint8_t>)>& visit) const {
    // The visitor gets the stored bytes, still compressed, unlike the result of get.
    for (const StoredAsset& entry : entries()) visit(entry.path_view(), entry.bytes());
}

std::vector<ScriptHash> EmbeddedAssetTable::script_hashes_for_page(std::string_view html_path) const {
    // The hashes common to all pages come first; a page without an entry of its own gets just
    // these.
    std::vector<ScriptHash> hashes(script_hashes().begin(), script_hashes().end());
    const auto slot = perfect_hash_slot(html_path, data_->page_hash_key, data_->page_displacements,
                                        data_->page_displacement_count, data_->page_entry_count);
    if (slot) {
        const PageScriptHashesEntry& page = data_->page_entries[*slot];
        if (std::string_view(page.path) == html_path)
            hashes.insert(hashes.end(), page.hashes, page.hashes + page.count);
    }
    return hashes;
}

}  // namespace tavrin::config

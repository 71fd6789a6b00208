#include "asset_packer.hpp"

#include <brotli/encode.h>
#include <openssl/evp.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "tavrin/config/perfect_hash.hpp"

namespace tavrin::assetgen {
namespace fs = std::filesystem;

std::vector<SourceFile> read_folder(const fs::path& root) {
    if (!fs::is_directory(root)) throw std::runtime_error("not a folder: " + root.string());
    std::vector<SourceFile> files;
    for (const auto& item : fs::recursive_directory_iterator(root)) {
        if (!item.is_regular_file()) continue;
        std::string path;
        for (const auto& part : fs::relative(item.path(), root)) {
            path += '/';
            path += part.generic_string();
        }
        std::ifstream in(item.path(), std::ios::binary);
        if (!in) throw std::runtime_error("cannot read " + item.path().string());
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        files.push_back({std::move(path), std::move(bytes)});
    }
    std::sort(files.begin(), files.end(), [](const SourceFile& a, const SourceFile& b) { return a.path < b.path; });
    return files;
}

std::vector<std::uint8_t> brotli_compress(std::span<const std::uint8_t> bytes, int quality) {
    std::unique_ptr<BrotliEncoderState, decltype(&BrotliEncoderDestroyInstance)> encoder(
        BrotliEncoderCreateInstance(nullptr, nullptr, nullptr), &BrotliEncoderDestroyInstance);
    if (!encoder) throw std::runtime_error("brotli encoder unavailable");
    BrotliEncoderSetParameter(encoder.get(), BROTLI_PARAM_QUALITY, static_cast<std::uint32_t>(quality));
    BrotliEncoderSetParameter(encoder.get(), BROTLI_PARAM_LGWIN, kBrotliWindowBits);
    BrotliEncoderSetParameter(encoder.get(), BROTLI_PARAM_SIZE_HINT, static_cast<std::uint32_t>(bytes.size()));
    std::vector<std::uint8_t> out;
    std::size_t available_in = bytes.size();
    const std::uint8_t* next_in = bytes.data();
    std::uint8_t buffer[65536];
    for (;;) {
        std::size_t available_out = sizeof buffer;
        std::uint8_t* next_out = buffer;
        if (!BrotliEncoderCompressStream(encoder.get(), BROTLI_OPERATION_FINISH, &available_in, &next_in,
                                         &available_out, &next_out, nullptr)) {
            throw std::runtime_error("brotli compression failed");
        }
        out.insert(out.end(), buffer, next_out);
        if (BrotliEncoderIsFinished(encoder.get())) return out;
    }
}

std::string base64(std::span<const std::uint8_t> bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::uint32_t n = (std::uint32_t{bytes[i]} << 16) |
                                (i + 1 < bytes.size() ? std::uint32_t{bytes[i + 1]} << 8 : 0) |
                                (i + 2 < bytes.size() ? std::uint32_t{bytes[i + 2]} : 0);
        out.push_back(kAlphabet[(n >> 18) & 63]);
        out.push_back(kAlphabet[(n >> 12) & 63]);
        out.push_back(i + 1 < bytes.size() ? kAlphabet[(n >> 6) & 63] : '=');
        out.push_back(i + 2 < bytes.size() ? kAlphabet[n & 63] : '=');
    }
    return out;
}

std::string sha256_script_hash(std::span<const std::uint8_t> bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1 || length != 32) {
        throw std::runtime_error("SHA-256 failed");
    }
    return "'sha256-" + base64({digest, length}) + "'";
}

bool upper_case_path_less(std::string_view a, std::string_view b) {
    const auto upper = [](char c) -> unsigned char {
        return static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    };
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [&](char x, char y) { return upper(x) < upper(y); });
}

PackedTable pack(std::vector<SourceFile> files, int quality, std::uint64_t seed) {
    PackedTable table;
    std::vector<PackedAsset> packed(files.size());
    {
        // Compression dominates the build step; spread it over the processors.
        std::atomic<std::size_t> next{0};
        std::exception_ptr failure;
        std::mutex failure_lock;
        const unsigned workers = std::max(1u, std::min<unsigned>(std::thread::hardware_concurrency(), 16));
        std::vector<std::jthread> pool;
        for (unsigned w = 0; w < workers; ++w) {
            pool.emplace_back([&] {
                for (std::size_t i; (i = next++) < files.size();) {
                    try {
                        packed[i] = {files[i].path, brotli_compress(files[i].bytes, quality), files[i].bytes.size()};
                    } catch (...) {
                        std::lock_guard lock(failure_lock);
                        failure = std::current_exception();
                    }
                }
            });
        }
        pool.clear();
        if (failure) std::rethrow_exception(failure);
    }

    std::vector<const SourceFile*> scripts;
    for (const auto& f : files)
        if (f.path.ends_with(".js")) scripts.push_back(&f);
    std::stable_sort(scripts.begin(), scripts.end(),
                     [](const SourceFile* a, const SourceFile* b) { return upper_case_path_less(a->path, b->path); });
    for (const SourceFile* s : scripts) table.script_hashes.push_back(sha256_script_hash(s->bytes));

    std::vector<std::string> keys;
    for (const auto& p : packed) keys.push_back(p.path);
    const config::PerfectHash hash = config::build_perfect_hash(keys, seed);
    table.hash_key = hash.key;
    table.displacements = hash.displacements;
    for (std::size_t slot : hash.order) table.entries.push_back(std::move(packed[slot]));
    return table;
}

namespace {

void append_literal(std::ostringstream& out, std::string_view bytes) {
    static constexpr char kOctal[] = "01234567";
    out << '"';
    std::size_t column = 0;
    for (unsigned char c : bytes) {
        if (column >= 160) {
            out << "\"\n\"";
            column = 0;
        }
        if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\' && c != '?') {
            out << static_cast<char>(c);
            ++column;
        } else {
            out << '\\' << kOctal[(c >> 6) & 7] << kOctal[(c >> 3) & 7] << kOctal[c & 7];
            column += 4;
        }
    }
    out << '"';
}

}  // namespace

std::string emit_source(const PackedTable& table, std::string_view function_name) {
    std::ostringstream out;
    out << "// Generated from the web application's build output by the asset generator; do not edit.\n"
           "#include \"tavrin/config/asset_table.hpp\"\n\n"
           "namespace tavrin::config {\nnamespace {\n\n";
    std::string blob;
    std::vector<std::size_t> offsets;
    for (const auto& e : table.entries) {
        offsets.push_back(blob.size());
        blob.append(reinterpret_cast<const char*>(e.compressed.data()), e.compressed.size());
    }
    out << "alignas(16) constexpr unsigned char kBlob[" << blob.size() + 1 << "] =\n";
    append_literal(out, blob);
    out << ";\n\n";
    if (!table.displacements.empty()) {
        out << "constexpr Displacement kDisplacements[] = {\n";
        for (auto [d1, d2] : table.displacements) out << "    {" << d1 << "u, " << d2 << "u},\n";
        out << "};\n\n";
        out << "constexpr StoredAsset kEntries[] = {\n";
        for (std::size_t i = 0; i < table.entries.size(); ++i) {
            out << "    {";
            append_literal(out, table.entries[i].path);
            out << ", " << table.entries[i].path.size() << ", kBlob + " << offsets[i] << ", "
                << table.entries[i].compressed.size() << "},  // " << table.entries[i].original_size << " bytes\n";
        }
        out << "};\n\n";
    }
    if (!table.script_hashes.empty()) {
        out << "constexpr ScriptHash kScriptHashes[] = {\n";
        for (const auto& h : table.script_hashes) out << "    {HashKind::Script, \"" << h << "\"},\n";
        out << "};\n\n";
    }
    const bool has_entries = !table.displacements.empty();
    out << "constexpr AssetTableData kData{\n    " << table.hash_key << "ull,\n    "
        << (has_entries ? "kDisplacements" : "nullptr") << ", " << table.displacements.size() << ",\n    "
        << (has_entries ? "kEntries" : "nullptr") << ", " << table.entries.size() << ",\n    "
        << (table.script_hashes.empty() ? "nullptr" : "kScriptHashes") << ", " << table.script_hashes.size()
        << ",\n    0, nullptr, 0, nullptr, 0,  // no page script hashes without a content-security policy\n};\n\n"
        << "}  // namespace\n\nconst AssetTableData& " << function_name << "() { return kData; }\n\n"
        << "}  // namespace tavrin::config\n";
    return out.str();
}

std::string folder_fingerprint(const fs::path& root) {
    std::vector<std::string> lines;
    for (const auto& item : fs::recursive_directory_iterator(root)) {
        if (!item.is_regular_file()) continue;
        const auto stamp = item.last_write_time().time_since_epoch().count();
        lines.push_back(fs::relative(item.path(), root).generic_string() + " " + std::to_string(item.file_size()) +
                        " " + std::to_string(stamp));
    }
    std::sort(lines.begin(), lines.end());
    std::string joined;
    for (const auto& l : lines) joined += l + "\n";
    return joined;
}

}  // namespace tavrin::assetgen

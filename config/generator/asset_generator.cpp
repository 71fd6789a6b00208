// Build step: packs the web application's build output into the embedded asset table source.
//   asset_generator --dist DIR --out FILE.cpp [--function NAME] [--quality N] [--seed N]
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "asset_packer.hpp"

namespace {

// Reads in binary mode so that comparisons see the exact bytes. A file that cannot be opened
// yields an empty string, not an error.
std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Leaves an identical file untouched, so its modification time stays and a build tool that goes by
// times need not recompile it. Returns whether it wrote.
bool write_if_changed(const std::filesystem::path& path, const std::string& text) {
    if (std::filesystem::exists(path) && read_text(path) == text) return false;
    // The temporary file sits in the target's own folder, which keeps the rename within one file
    // system.
    const auto temporary = path.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out) throw std::runtime_error("cannot write " + temporary);
    }
    // The stream's scope has ended by now, so the file is closed before it takes the final name,
    // and a reader of that name does not meet a half-written file.
    std::filesystem::rename(temporary, path);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path dist;
    std::filesystem::path out;
    std::string function = "embedded_asset_data";
    int quality = 11;
    std::uint64_t seed = 0x74617672696eULL;
    // Options come as flag and value pairs, hence the step of two: "--dist d --out f" gives argc 5
    // and visits i = 1 and i = 3.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        const std::string value = argv[i + 1];
        if (flag == "--dist") dist = value;
        else if (flag == "--out") out = value;
        else if (flag == "--function") function = value;
        else if (flag == "--quality") quality = std::stoi(value);
        else if (flag == "--seed") seed = std::stoull(value);
        else {
            std::cerr << "asset_generator: unknown option " << flag << "\n";
            return 2;
        }
    }
    if (dist.empty() || out.empty()) {
        std::cerr << "usage: asset_generator --dist DIR --out FILE.cpp [--function NAME] [--quality N] [--seed N]\n";
        return 2;
    }
    try {
        // The fingerprint covers the inputs and the options; unchanged means nothing to do.
        const std::string fingerprint = tavrin::assetgen::folder_fingerprint(dist) + "function " + function +
                                        "\nquality " + std::to_string(quality) + "\nseed " + std::to_string(seed) +
                                        "\n";
        // The record of the last run lies beside the output, so FILE.cpp gets FILE.cpp.inputs.
        // Both must exist for the early return; deleting either one forces a new run.
        const auto fingerprint_path = out.string() + ".inputs";
        if (std::filesystem::exists(out) && std::filesystem::exists(fingerprint_path) &&
            read_text(fingerprint_path) == fingerprint) {
            return 0;
        }
        auto files = tavrin::assetgen::read_folder(dist);
        if (files.empty()) throw std::runtime_error("no files in " + dist.string());
        const auto table = tavrin::assetgen::pack(std::move(files), quality, seed);
        // The source goes first and the fingerprint last: if packing or writing throws, the old
        // fingerprint stays and the next run tries again. When only a file's time changed, the
        // emitted text can come out equal, and then just the fingerprint is rewritten.
        write_if_changed(out, tavrin::assetgen::emit_source(table, function));
        write_if_changed(fingerprint_path, fingerprint);
        std::size_t stored = 0, original = 0;
        for (const auto& e : table.entries) {
            stored += e.compressed.size();
            original += e.original_size;
        }
        std::cout << "asset table: " << table.entries.size() << " files, " << stored << " bytes for " << original
                  << " bytes of content, " << table.script_hashes.size() << " script hashes\n";
    } catch (const std::exception& error) {
        std::cerr << "asset_generator: " << error.what() << "\n";
        return 1;
    }
    return 0;
}

// Time to serve the main script from the embedded table (lookup + brotli) against brotli's own
// one-shot decoder on the same stored stream and a plain read(2) of the same file from disk (warm
// cache), each into a buffer of its size. Wall and processor time per call: on a loaded machine
// the wall time also holds the time spent waiting for a processor.
//   asset_serve_bench <dist-folder>
#include <brotli/decode.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>

#include "tavrin/config/asset_serving.hpp"

namespace {

// Picks the script to time: the first src attribute in index.html that names a .js file under
// /assets/, for example "/assets/index-x.js". A missing page leaves the text empty, so the search
// fails and "/index.html" itself is timed.
std::string main_script(const std::filesystem::path& dist) {
    std::ifstream page(dist / "index.html");
    std::stringstream text;
    text << page.rdbuf();
    std::smatch match;
    // The match keeps iterators into the searched string, so the text needs a named variable that
    // lives until match[1] has been copied out.
    const std::string html = text.str();
    // The backslash before the last quote is needed: a bare )" there would end the raw string
    // early. The regex reads \" as a plain quote.
    if (std::regex_search(html, match, std::regex(R"(src="(/assets/[^"]+\.js)\")"))) return match[1];
    return "/index.html";
}

struct PerCall {
    double wall_us;
    double cpu_us;
};

// Averages over all rounds, so rounds must be above zero. std::clock counts the whole process,
// including threads that body might start: 0.05 s of it over 200 rounds gives 0.05 * 1e6 / 200 =
// 250 us per call.
template <class F>
PerCall microseconds_per_call(int rounds, F&& body) {
    const auto start = std::chrono::steady_clock::now();
    const std::clock_t cpu_start = std::clock();
    for (int i = 0; i < rounds; ++i) body();
    const double cpu = static_cast<double>(std::clock() - cpu_start) / CLOCKS_PER_SEC;
    const auto elapsed = std::chrono::steady_clock::now() - start;
    return {std::chrono::duration<double, std::micro>(elapsed).count() / rounds, cpu * 1e6 / rounds};
}

std::ostream& operator<<(std::ostream& out, const PerCall& call) {
    return out << call.wall_us << " us per call (processor " << call.cpu_us << " us)";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: asset_serve_bench <dist-folder>\n";
        return 2;
    }
    const std::filesystem::path dist = argv[1];
    const tavrin::config::EmbeddedAssetTable table(tavrin::config::embedded_asset_data());
    const std::string path = main_script(dist);
    const auto* stored = table.find(path);
    if (!stored) {
        std::cerr << path << " is not in the table\n";
        return 1;
    }

    std::size_t bytes = 0;
    const int rounds = 200;
    // This measurement has to come first, because it sets bytes, which sizes the output buffer of
    // the brotli run.
    const PerCall table_time = microseconds_per_call(rounds, [&] {
        const auto served = tavrin::config::serve_asset(table, path);
        bytes = served->bytes.size();
    });
    std::size_t decoded_bytes = 0;
    const PerCall brotli_time = microseconds_per_call(rounds, [&] {
        std::vector<std::uint8_t> out(bytes);
        // Goes in as the buffer's capacity and comes back as the number of bytes decoded.
        std::size_t size = out.size();
        const bool ok = BrotliDecoderDecompress(stored->data_size, stored->data, &size, out.data()) ==
                        BROTLI_DECODER_RESULT_SUCCESS;
        decoded_bytes = ok ? size : 0;
    });
    std::size_t disk_bytes = 0;
    // The leading "/" is cut off because joining dist with an absolute path would discard dist.
    const std::string file = (dist / path.substr(1)).string();
    const PerCall disk_time = microseconds_per_call(rounds, [&] {
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat info {};
        if (fd < 0 || ::fstat(fd, &info) != 0) {
            disk_bytes = 0;
            if (fd >= 0) ::close(fd);
            return;
        }
        std::vector<std::uint8_t> data(static_cast<std::size_t>(info.st_size));
        std::size_t done = 0;
        // read may deliver less than asked, so it repeats until the buffer is full; an error or
        // early end leaves disk_bytes short.
        while (done < data.size()) {
            const ssize_t n = ::read(fd, data.data() + done, data.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        ::close(fd);
        disk_bytes = done;
    });
    // Bytes per microsecond equal MB/s without a factor: 500000 bytes in 1000 us are 500 MB/s.
    std::cout << "main script " << path << ": " << bytes << " bytes (" << stored->data_size << " stored)\n"
              << "  served from the table: " << table_time << "\n"
              << "  brotli's one-shot decoder alone: " << brotli_time << ", " << bytes / brotli_time.cpu_us << " MB/s\n"
              << "  plain read from disk (warm): " << disk_time << " (" << disk_bytes << " bytes)\n"
              << "  table / brotli alone: " << table_time.cpu_us / brotli_time.cpu_us
              << ", table / plain read: " << table_time.cpu_us / disk_time.cpu_us << " (processor time)\n";
    // Compares the sizes left by the last round of each run, not the contents.
    return bytes == disk_bytes && bytes == decoded_bytes ? 0 : 1;
}

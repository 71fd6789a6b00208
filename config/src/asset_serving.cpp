#include "tavrin/config/asset_serving.hpp"

#include <array>
#include <cstring>

namespace tavrin::config {
namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool ends_with(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
    static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(bytes[at]); };
    while (i < bytes.size()) {
        const unsigned char c = byte(i);
        std::size_t length = 0;
        std::uint32_t min = 0;
        if (c < 0x80) { out.push_back(static_cast<char>(c)); ++i; continue; }
        if ((c & 0xE0) == 0xC0) { length = 2; min = 0x80; }
        else if ((c & 0xF0) == 0xE0) { length = 3; min = 0x800; }
        else if ((c & 0xF8) == 0xF0) { length = 4; min = 0x10000; }
        bool valid = length != 0 && i + length <= bytes.size();
        std::uint32_t code = length ? (c & (0xFF >> (length + 1))) : 0;
        std::size_t good = 1;
        for (std::size_t k = 1; valid && k < length; ++k) {
            if ((byte(i + k) & 0xC0) != 0x80) { valid = false; break; }
            code = (code << 6) | (byte(i + k) & 0x3F);
            good = k + 1;
        }
        if (valid && (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))) valid = false;
        if (valid) {
            out.append(bytes.substr(i, length));
            i += length;
        } else {
            out.append(kReplacement);
            i += std::max<std::size_t>(1, good == length ? 1 : good);
        }
    }
    return out;
}

std::string percent_decode_lossy(std::string_view text) {
    std::string raw;
    raw.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int hi = hex_value(text[i + 1]);
            const int lo = hex_value(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                raw.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        raw.push_back(text[i]);
    }
    return utf8_lossy(raw);
}

std::string asset_lookup_path(std::string_view request_path) {
    std::string_view path = request_path;
    if (const auto cut = path.find_first_of("?#"); cut != std::string_view::npos) path = path.substr(0, cut);
    if (!path.empty() && path.back() == '/') path.remove_suffix(1);
    std::string decoded = percent_decode_lossy(path);
    if (decoded.empty()) return "/index.html";
    if (decoded.front() == '/') decoded.erase(0, 1);
    return "/" + decoded;
}

std::optional<ServedAsset> serve_asset(const EmbeddedAssetTable& table, std::string_view request_path) {
    const std::string path = asset_lookup_path(request_path);
    const std::array<std::string, 4> candidates{path, path + ".html", path + "/index.html", "/index.html"};
    for (const std::string& candidate : candidates) {
        if (auto bytes = table.get(candidate)) {
            ServedAsset served{candidate, media_type_for(candidate, *bytes), std::move(*bytes)};
            return served;
        }
    }
    return std::nullopt;
}

std::string media_type_for(std::string_view path, std::span<const std::uint8_t> content) {
    struct ByName { std::string_view suffix; std::string_view type; };
    static constexpr std::array<ByName, 24> kByName{{
        {".html", "text/html"}, {".htm", "text/html"}, {".js", "text/javascript"},
        {".mjs", "text/javascript"}, {".css", "text/css"}, {".json", "application/json"},
        {".map", "application/json"}, {".webmanifest", "application/manifest+json"},
        {".wasm", "application/wasm"}, {".png", "image/png"}, {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"}, {".gif", "image/gif"}, {".webp", "image/webp"},
        {".svg", "image/svg+xml"}, {".ico", "image/vnd.microsoft.icon"}, {".avif", "image/avif"},
        {".txt", "text/plain"}, {".woff", "font/woff"}, {".woff2", "font/woff2"},
        {".ttf", "font/ttf"}, {".otf", "font/otf"}, {".pdf", "application/pdf"},
        {".xml", "application/xml"},
    }};
    const std::string name = lower(path);
    for (const ByName& entry : kByName) if (ends_with(name, entry.suffix)) return std::string(entry.type);

    // No telling name: look at the first bytes.
    struct Magic { std::string_view bytes; std::string_view type; };
    static constexpr std::array<Magic, 7> kMagic{{
        {{"\x89PNG\r\n\x1a\n", 8}, "image/png"}, {{"\xFF\xD8\xFF", 3}, "image/jpeg"},
        {{"GIF8", 4}, "image/gif"}, {{"\0asm", 4}, "application/wasm"},
        {{"%PDF-", 5}, "application/pdf"}, {{"\0\0\1\0", 4}, "image/vnd.microsoft.icon"},
        {{"wOF2", 4}, "font/woff2"},
    }};
    const std::string_view head(reinterpret_cast<const char*>(content.data()), std::min<std::size_t>(content.size(), 16));
    for (const Magic& magic : kMagic) if (head.starts_with(magic.bytes)) return std::string(magic.type);
    const std::string start = lower(std::string_view(reinterpret_cast<const char*>(content.data()),
                                                     std::min<std::size_t>(content.size(), 64)));
    if (start.find("<!doctype html") != std::string::npos || start.find("<html") != std::string::npos) return "text/html";
    return "application/octet-stream";
}

}  // namespace tavrin::config

/*
 * Turns a request path into an embedded asset and its media type. The path is first reduced to a
 * lookup key, then several keys are tried in turn against the asset table, and the type of the
 * first hit is chosen from its name or, failing that, from its leading bytes.
 */
#include "tavrin/config/asset_serving.hpp"

#include <array>
#include <cstring>

#include "tavrin/config/text.hpp"

namespace tavrin::config {
namespace {

bool ends_with(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

}  // namespace

// "/a%20b/?x=1" is cut to "/a%20b/", loses its last slash, decodes to "/a b" and comes back with
// exactly one slash added in front. Both "" and "/" give "/index.html".
std::string asset_lookup_path(std::string_view request_path) {
    std::string_view path = request_path;
    // The cut comes before decoding, so an encoded "%3F" stays part of the file name and does not
    // start a query.
    if (const auto cut = path.find_first_of("?#"); cut != std::string_view::npos) path = path.substr(0, cut);
    if (!path.empty() && path.back() == '/') path.remove_suffix(1);
    std::string decoded = percent_decode_lossy(path);
    if (decoded.empty()) return "/index.html";
    if (decoded.front() == '/') decoded.erase(0, 1);
    return "/" + decoded;
}

std::optional<ServedAsset> serve_asset(const EmbeddedAssetTable& table, std::string_view request_path) {
    const std::string path = asset_lookup_path(request_path);
    // "/about" tries "/about", "/about.html" and "/about/index.html". The start page comes last,
    // so an unknown path still gets a page; the result is absent only when that fails too.
    const std::array<std::string, 4> candidates{path, path + ".html", path + "/index.html", "/index.html"};
    for (const std::string& candidate : candidates) {
        if (auto bytes = table.get(candidate)) {
            // Braced initialisers run left to right, so the media type is worked out before the
            // bytes are moved away.
            ServedAsset served{candidate, media_type_for(candidate, *bytes), std::move(*bytes)};
            return served;
        }
    }
    return std::nullopt;
}

std::string media_type_for(std::string_view path, std::span<const std::uint8_t> content) {
    struct ByName {
        std::string_view suffix;
        std::string_view type;
    };
    static constexpr std::array<ByName, 24> kByName{{
        {".html", "text/html"},        {".htm", "text/html"},
        {".js", "text/javascript"},    {".mjs", "text/javascript"},
        {".css", "text/css"},          {".json", "application/json"},
        {".map", "application/json"},  {".webmanifest", "application/manifest+json"},
        {".wasm", "application/wasm"}, {".png", "image/png"},
        {".jpg", "image/jpeg"},        {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},         {".webp", "image/webp"},
        {".svg", "image/svg+xml"},     {".ico", "image/vnd.microsoft.icon"},
        {".avif", "image/avif"},       {".txt", "text/plain"},
        {".woff", "font/woff"},        {".woff2", "font/woff2"},
        {".ttf", "font/ttf"},          {".otf", "font/otf"},
        {".pdf", "application/pdf"},   {".xml", "application/xml"},
    }};
    const std::string name = ascii_lower(path);
    for (const ByName& entry : kByName)
        if (ends_with(name, entry.suffix)) return std::string(entry.type);

    // No telling name: look at the first bytes.
    struct Magic {
        std::string_view bytes;
        std::string_view type;
    };
    // The lengths are given explicitly because some signatures hold zero bytes, at which a plain C
    // string would end.
    static constexpr std::array<Magic, 7> kMagic{{
        {{"\x89PNG\r\n\x1a\n", 8}, "image/png"},
        {{"\xFF\xD8\xFF", 3}, "image/jpeg"},
        {{"GIF8", 4}, "image/gif"},
        {{"\0asm", 4}, "application/wasm"},
        {{"%PDF-", 5}, "application/pdf"},
        {{"\0\0\1\0", 4}, "image/vnd.microsoft.icon"},
        {{"wOF2", 4}, "font/woff2"},
    }};
    const std::string_view head(reinterpret_cast<const char*>(content.data()),
                                std::min<std::size_t>(content.size(), 16));
    for (const Magic& magic : kMagic)
        if (head.starts_with(magic.bytes)) return std::string(magic.type);
    // The tag must lie wholly within the first 64 bytes, but blanks or a byte order mark may
    // precede it.
    const std::string start = ascii_lower(
        std::string_view(reinterpret_cast<const char*>(content.data()), std::min<std::size_t>(content.size(), 64)));
    if (start.find("<!doctype html") != std::string::npos || start.find("<html") != std::string::npos)
        return "text/html";
    return "application/octet-stream";
}

}  // namespace tavrin::config

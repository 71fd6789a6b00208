/*
 * Builds the POST with which a test calls one host command: the name goes percent-encoded into the
 * path, so plugin:fs|write_file becomes plugin%3Afs%7Cwrite_file, and a marker header the caller
 * has set is kept.
 */
#include "ipc_request.hpp"

#include <cctype>
#include <cstdio>

#include "tavrin/windowshell/app.hpp"

namespace tavrin::test_support {

std::string percent_encode(std::string_view text) {
    std::string out;
    // Taken as unsigned char, because std::isalnum is undefined for negative values.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.') {
            out.push_back(static_cast<char>(c));
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

shell::SchemeRequest ipc_request(std::string_view command, std::string_view body,
                                 std::map<std::string, std::string> headers, std::string page) {
    headers.try_emplace(std::string(shell::kIpcHeader), "1");
    return {"POST",
            "app://localhost" + std::string(shell::kIpcPath) + percent_encode(command),
            std::move(headers),
            {body.begin(), body.end()},
            "main",
            std::move(page)};
}

}  // namespace tavrin::test_support

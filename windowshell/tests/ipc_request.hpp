#pragma once
// The request the page's bridge sends for one host command, built one way for every test.
#include <map>
#include <string>
#include <string_view>

#include "tavrin/windowshell/platform.hpp"

namespace tavrin::test_support {

// A command for the path or a file path for a header: letters, digits, '-', '_' and '.' stand as
// they are, every other byte is percent-encoded.
std::string percent_encode(std::string_view text);

// A POST of `body` to the command's path from window "main" showing `page`, with the bridge's
// marker header added where `headers` lacks it.
shell::SchemeRequest ipc_request(std::string_view command, std::string_view body = "{}",
                                 std::map<std::string, std::string> headers = {{"content-type", "application/json"}},
                                 std::string page = "app://localhost/index.html");

}  // namespace tavrin::test_support

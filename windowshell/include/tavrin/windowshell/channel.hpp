#pragma once
// A page channel ("__CHANNEL__:<id>" in the arguments): ordered messages, then an end marker.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tavrin::shell {

class App;

class Channel {
public:
    using Deliver = std::function<void(std::uint32_t callback, const nlohmann::json& message)>;
    Channel(std::uint32_t callback, Deliver deliver);

    // Reads "__CHANNEL__:<id>"; absent for any other value.
    static std::optional<std::uint32_t> parse_reference(const nlohmann::json& value);

    void send(const nlohmann::json& message);  // {index, message}
    void close();                              // {index, end: true}; later sends are dropped
    std::uint32_t callback() const { return callback_; }

private:
    std::uint32_t callback_;
    Deliver deliver_;
    std::uint32_t next_index_ = 0;
    bool closed_ = false;
};

// A channel whose messages go to the page of one window of the running application.
Channel open_channel(App& app, const std::string& window, std::uint32_t callback);

}  // namespace tavrin::shell

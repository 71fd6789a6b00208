/*
 * Streams messages to one page callback. Every send carries the next index, so the page can put
 * messages in order, and close sends one last message marked as the end; after that both calls do
 * nothing. open_channel ties the delivery to one window of the app.
 */
#include "tavrin/windowshell/channel.hpp"

#include <charconv>

#include "tavrin/windowshell/app.hpp"

namespace tavrin::shell {

Channel::Channel(std::uint32_t callback, Deliver deliver) : callback_(callback), deliver_(std::move(deliver)) {}

std::optional<std::uint32_t> Channel::parse_reference(const nlohmann::json& value) {
    static constexpr std::string_view kPrefix = "__CHANNEL__:";
    if (!value.is_string()) return std::nullopt;
    const std::string& text = value.get_ref<const std::string&>();
    if (!std::string_view(text).starts_with(kPrefix)) return std::nullopt;
    std::uint32_t id = 0;
    const char* begin = text.data() + kPrefix.size();
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(begin, end, id);
    // from_chars is content with a valid prefix, so stop must also reach the end: "__CHANNEL__:12"
    // gives 12, while "__CHANNEL__:12a" and a number above 4294967295 give nothing.
    if (begin == end || error != std::errc{} || stop != end) return std::nullopt;
    return id;
}

void Channel::send(const nlohmann::json& message) {
    if (closed_) return;
    deliver_(callback_, {{"index", next_index_++}, {"message", message}});
}

void Channel::close() {
    if (closed_) return;
    closed_ = true;
    deliver_(callback_, {{"index", next_index_}, {"end", true}});
}

Channel open_channel(App& app, const std::string& window, std::uint32_t callback) {
    // The label is copied but app is held by reference, so the App must outlive the channel.
    return Channel(callback, [&app, window](std::uint32_t handler, const nlohmann::json& message) {
        app.deliver_callback(window, handler, message);
    });
}

}  // namespace tavrin::shell

#pragma once
// Page listeners of host events: registered by "plugin:event|listen", fed by emit.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace tavrin::shell {

struct EventListener {
    std::uint32_t id;
    std::string event;
    std::string window;     // where the page that listens lives
    std::uint32_t handler;  // the page callback id
};

struct EventDelivery {
    std::string window;
    std::uint32_t handler;
    nlohmann::json message;  // {event, id, payload}
};

// Event names: letters, digits, "-", "/", ":" and "_", not empty.
bool is_valid_event_name(std::string_view name);

class EventHub {
public:
    std::uint32_t listen(std::string event, std::string window, std::uint32_t handler);
    void unlisten(std::string_view event, std::uint32_t id);
    // The page of a window reloaded: its callbacks are gone.
    void forget_window(std::string_view window);
    // `target_window` absent: every listener of the event.
    std::vector<EventDelivery> deliveries(std::string_view event, const nlohmann::json& payload,
                                          const std::optional<std::string>& target_window = std::nullopt) const;
    std::size_t size() const { return listeners_.size(); }

private:
    std::vector<EventListener> listeners_;
    std::uint32_t next_id_ = 1;
};

// The script that hands a message to a page callback.
std::string callback_script(std::uint32_t handler, const nlohmann::json& message);

}  // namespace tavrin::shell

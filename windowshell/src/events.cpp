/*
 * Keeps the list of page listeners and turns an event into messages for them. listen hands out an
 * id, and deliveries builds one message per matching listener but sends nothing itself.
 * callback_script makes the script text that passes such a message to the page's dispatch
 * function.
 */
#include "tavrin/windowshell/events.hpp"

#include <algorithm>

namespace tavrin::shell {

bool is_valid_event_name(std::string_view name) {
    if (name.empty() || name.size() > 512) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '/' ||
               c == ':' || c == '_';
    });
}

std::uint32_t EventHub::listen(std::string event, std::string window, std::uint32_t handler) {
    const std::uint32_t id = next_id_++;
    listeners_.push_back({id, std::move(event), std::move(window), handler});
    return id;
}

void EventHub::unlisten(std::string_view event, std::uint32_t id) {
    // Both must match: a valid id given with another event name removes nothing.
    std::erase_if(listeners_, [&](const EventListener& l) { return l.id == id && l.event == event; });
}

void EventHub::forget_window(std::string_view window) {
    std::erase_if(listeners_, [&](const EventListener& l) { return l.window == window; });
}

std::vector<EventDelivery> EventHub::deliveries(std::string_view event, const nlohmann::json& payload,
                                                const std::optional<std::string>& target_window) const {
    std::vector<EventDelivery> out;
    for (const auto& l : listeners_) {
        // Without a target window, listeners of every window match.
        if (l.event != event || (target_window && l.window != *target_window)) continue;
        out.push_back({l.window, l.handler, {{"event", l.event}, {"id", l.id}, {"payload", payload}}});
    }
    return out;
}

std::string callback_script(std::uint32_t handler, const nlohmann::json& message) {
    // ASCII-only JSON is a valid script literal whatever the text holds.
    const std::string text = message.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
    // The && guard makes the script do nothing in a page that lacks the bridge object.
    return "window.__TAVRIN_IPC__&&window.__TAVRIN_IPC__.dispatch(" + std::to_string(handler) + "," + text + ");";
}

}  // namespace tavrin::shell

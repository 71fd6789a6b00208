/*
 * Hands a URL from the command line to the page when its scheme is listed in the plugin's
 * settings. Setup reads the schemes, shares one DeepLinkState with the app and feeds it the
 * process's own arguments. The state filters the URL, stores it and emits an event; a page that
 * was not listening then can still fetch it with "get_current". Setup must run before invoke,
 * which uses the state without a null check.
 */
#include <algorithm>

#include "tavrin/config/url.hpp"
#include "tavrin/windowshell/app.hpp"
#include "tavrin/windowshell/plugins.hpp"

namespace tavrin::shell {
namespace {

// Settings of another shape give an empty list, not an error, and entries that are not strings are
// skipped: ["demo", 5] yields just "demo".
std::vector<std::string> desktop_schemes(const nlohmann::json& settings) {
    std::vector<std::string> schemes;
    if (!settings.is_object() || !settings.contains("desktop")) return schemes;
    const auto& desktop = settings.at("desktop");
    if (!desktop.is_object() || !desktop.contains("schemes") || !desktop.at("schemes").is_array()) return schemes;
    for (const auto& s : desktop.at("schemes"))
        if (s.is_string()) schemes.push_back(s.get<std::string>());
    return schemes;
}

class DeepLinkPlugin final : public Plugin {
public:
    std::string name() const override { return "deep-link"; }

    void setup(App& app, const nlohmann::json& settings) override {
        has_settings_ = settings.is_object();
        state_ = std::make_shared<DeepLinkState>(has_settings_, desktop_schemes(settings));
        app.manage(state_);
        // Cold start: the process's own arguments (the page does not listen yet).
        if (has_settings_) state_->handle_arguments(app, app.platform().arguments());
    }

    Handled invoke(App&, const InvokeRequest& request, const Responder& respond) override {
        if (request.command != "get_current") return Handled::NoSuchCommand;
        const auto current = state_->current();
        // No URL is answered as null, not as an empty array.
        respond.resolve(current.empty() ? nlohmann::json(nullptr) : nlohmann::json(current));
        return Handled::Yes;
    }

private:
    bool has_settings_ = false;
    std::shared_ptr<DeepLinkState> state_;
};

}  // namespace

void DeepLinkState::handle_arguments(App& app, const std::vector<std::string>& arguments) {
    // Exactly two arguments are accepted, the program and one URL, so a start with further options
    // is not taken for a link.
    if (!has_settings_ || schemes_.empty() || arguments.size() != 2) return;
    const auto url = config::parse_url(arguments[1]);
    if (!url) return;
    if (std::find(schemes_.begin(), schemes_.end(), url->scheme) == schemes_.end()) return;
    std::lock_guard guard(lock_);
    // A new URL replaces the one before, so the list holds at most one entry.
    current_ = {url->serialize()};
    app.emit("deep-link://new-url", nlohmann::json(current_));
}

std::vector<std::string> DeepLinkState::current() const {
    std::lock_guard guard(lock_);
    return current_;
}

std::unique_ptr<Plugin> make_deep_link_plugin() { return std::make_unique<DeepLinkPlugin>(); }

}  // namespace tavrin::shell

#pragma once
// A shell plugin: a named group of page commands with optional set-up and exit steps.
#include <string>

#include <nlohmann/json.hpp>

#include "tavrin/windowshell/invoke.hpp"

namespace tavrin::shell {

class App;

enum class Handled { Yes, NoSuchCommand };

class Plugin {
public:
    virtual ~Plugin() = default;
    virtual std::string name() const = 0;
    // `settings` is the plugin's entry in the application record's plugin settings, or null.
    virtual void setup(App& /*app*/, const nlohmann::json& /*settings*/) {}
    // Runs a command that passed the access check; answers through the responder, now or later.
    virtual Handled invoke(App& app, const InvokeRequest& request, const Responder& respond) = 0;
    // The shell's exit event.
    virtual void on_exit(App& /*app*/) {}
    // Script a plugin adds to web views created after it was registered.
    virtual std::string page_script() const { return {}; }
};

}  // namespace tavrin::shell

// Plugins whose commands this host does not carry yet: registered in their place so that start-up
// order and settings are in force; their granted commands answer "not supported".
#include "tavrin/windowshell/app.hpp"
#include "tavrin/windowshell/plugins.hpp"

namespace tavrin::shell {
namespace {

// Takes a plugin's place under its name. invoke turns down each command without touching respond,
// and setup is not overridden, so the base class's behaviour applies.
class DeferredPlugin final : public Plugin {
public:
    explicit DeferredPlugin(std::string name) : name_(std::move(name)) {}
    std::string name() const override { return name_; }
    Handled invoke(App&, const InvokeRequest&, const Responder&) override { return Handled::NoSuchCommand; }

private:
    // Given at construction, so one class can take the place of several plugins that need no
    // further arguments.
    std::string name_;
};

// A class of its own because its maker receives a callback, which DeferredPlugin has no room for.
class SingleInstancePlugin final : public Plugin {
public:
    explicit SingleInstancePlugin(SecondInstanceCallback callback) : callback_(std::move(callback)) {}
    std::string name() const override { return "single-instance"; }
    Handled invoke(App&, const InvokeRequest&, const Responder&) override { return Handled::NoSuchCommand; }

private:
    // Owned for the plugin's lifetime, so whatever the callback captures by reference must last as
    // long.
    SecondInstanceCallback callback_;
};

// Takes the login arguments, so callers can pass their configuration as they would to a working
// plugin.
class AutostartPlugin final : public Plugin {
public:
    explicit AutostartPlugin(std::vector<std::string> arguments) : arguments_(std::move(arguments)) {}
    std::string name() const override { return "autostart"; }
    Handled invoke(App&, const InvokeRequest&, const Responder&) override { return Handled::NoSuchCommand; }

private:
    std::vector<std::string> arguments_;
};

}  // namespace

std::unique_ptr<Plugin> make_single_instance_plugin(SecondInstanceCallback callback) {
    return std::make_unique<SingleInstancePlugin>(std::move(callback));
}
// The string is the name the plugin reports through name().
std::unique_ptr<Plugin> make_updater_plugin() { return std::make_unique<DeferredPlugin>("updater"); }
std::unique_ptr<Plugin> make_autostart_plugin(std::vector<std::string> login_arguments) {
    return std::make_unique<AutostartPlugin>(std::move(login_arguments));
}

}  // namespace tavrin::shell

// "autostart": start at login for the current user, with the configured extra arguments.
#include "tavrin/windowshell/app.hpp"
#include "tavrin/windowshell/plugins.hpp"

namespace tavrin::shell {
namespace {

// Holds no on/off state of its own: each command goes to the login item service, so is_enabled
// reports what the service finds at that moment.
class AutostartPlugin final : public Plugin {
public:
    explicit AutostartPlugin(std::vector<std::string> arguments) : arguments_(std::move(arguments)) {}
    std::string name() const override { return "autostart"; }

    Handled invoke(App& app, const InvokeRequest& request, const Responder& respond) override {
        auto& services = app.platform().services();
        // Built the same way for the three commands, so they all describe the same program and
        // arguments. The executable's path is asked for at each call.
        const LaunchEntry entry{app.context().config.identifier, app.context().config.product_name,
                                services.launcher->executable(), arguments_};
        if (request.command == "is_enabled") {
            respond.resolve(services.login_item->is_enabled(entry));
        } else if (request.command == "enable") {
            // The answer follows the call, so success is not reported if enable throws.
            services.login_item->enable(entry);
            respond.resolve(nullptr);
        } else if (request.command == "disable") {
            services.login_item->disable(entry);
            respond.resolve(nullptr);
        } else {
            // respond has not been used at this point, which leaves the answer to the caller.
            return Handled::NoSuchCommand;
        }
        return Handled::Yes;
    }

private:
    std::vector<std::string> arguments_;
};

}  // namespace

std::unique_ptr<Plugin> make_autostart_plugin(std::vector<std::string> login_arguments) {
    return std::make_unique<AutostartPlugin>(std::move(login_arguments));
}

}  // namespace tavrin::shell

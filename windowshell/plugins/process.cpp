/*
 * Lets a page end or restart the application: "exit" answers first and leaves the loop in a posted
 * task, while "restart" acts first and answers afterwards.
 */
#include "tavrin/windowshell/app.hpp"
#include "tavrin/windowshell/plugins.hpp"

namespace tavrin::shell {
namespace {

class ProcessPlugin final : public Plugin {
public:
    std::string name() const override { return "process"; }

    Handled invoke(App& app, const InvokeRequest& request, const Responder& respond) override {
        if (request.command == "exit") {
            const int code = optional_arg<int>(request.args(), "code", 0);
            respond.resolve(nullptr);
            // Leave the loop after the answer has been handed over.
            app.platform().post([&app, code] { app.exit(code); });
        } else if (request.command == "restart") {
            // An exception from restart skips the resolve and reaches App::dispatch_command, which
            // rejects the call with its text.
            app.restart();
            respond.resolve(nullptr);
        } else {
            return Handled::NoSuchCommand;
        }
        return Handled::Yes;
    }
};

}  // namespace

std::unique_ptr<Plugin> make_process_plugin() { return std::make_unique<ProcessPlugin>(); }

}  // namespace tavrin::shell

#include "tavrin/windowshell/builder.hpp"

#include <cstdlib>

#include "tavrin/windowshell/error.hpp"

namespace tavrin::shell {

Builder& Builder::plugin(std::unique_ptr<Plugin> plugin) {
    plugins_.push_back(std::move(plugin));
    return *this;
}

std::vector<std::string> Builder::plugin_names() const {
    std::vector<std::string> names;
    for (const auto& p : plugins_) names.push_back(p->name());
    return names;
}

Builder& Builder::setup(SetupHook hook) {
    setup_ = std::move(hook);
    return *this;
}

void Builder::run(config::AppContext context, std::unique_ptr<Platform> platform) {
    if (!platform) throw ShellError("no platform");
    Platform& system = *platform;
    // The application lives until the process ends, also when building fails and the caller
    // still reports through the platform.
    auto* app = new App(std::move(context), std::move(platform));
    // Plugin set-ups first: a later start hands over and ends before the display is even opened.
    for (auto& plugin : plugins_) app->add_plugin(std::move(plugin));
    plugins_.clear();
    system.init();
    SetupHook hook = std::move(setup_);
    system.run([app, &system, hook] {
        try {
            for (const auto& settings : app->context().config.windows) {
                if (settings.create) app->create_window(settings);
            }
            if (hook) hook(*app);
        } catch (const std::exception& error) { fatal(system, std::string("Failed to setup app: ") + error.what()); }
    });
    app->run_exit_event();
    system.exit_process(app->exit_code());
    std::abort();
}

void fatal(Platform& platform, const std::string& message, const char* thread, const char* file, int line) {
    platform.write_stderr("thread '" + std::string(thread) + "' failed at " + file + ":" + std::to_string(line) +
                          ":\n" + message + "\n");
    platform.exit_process(101);
    std::abort();
}

}  // namespace tavrin::shell

#pragma once
// Assembles the shell: plugins in order, a one-shot set-up hook, then run with the context.
#include <functional>
#include <memory>
#include <vector>

#include "tavrin/windowshell/app.hpp"

namespace tavrin::shell {

// Called once on the main thread after the configured windows exist; throws on failure.
using SetupHook = std::function<void(App&)>;

class Builder {
public:
    Builder() = default;
    Builder& plugin(std::unique_ptr<Plugin> plugin);
    Builder& setup(SetupHook hook);
    std::vector<std::string> plugin_names() const;

    // Builds the application (plugin set-ups), runs the event loop on this thread, creates the
    // configured windows when it is ready and calls the set-up hook. Throws ShellError when
    // building fails before the loop starts; otherwise never returns: the process ends.
    [[noreturn]] void run(config::AppContext context, std::unique_ptr<Platform> platform);

private:
    std::vector<std::unique_ptr<Plugin>> plugins_;
    SetupHook setup_;
};

// Writes a fatal report (message, thread, source position) to standard error and ends the process
// with exit code 101.
[[noreturn]] void fatal(Platform& platform, const std::string& message, const char* thread = "main",
                        const char* file = __builtin_FILE(), int line = __builtin_LINE());

}  // namespace tavrin::shell

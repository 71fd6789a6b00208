#pragma once
// The host's start-up: `run` assembles the shell, builds the application context on its own
// thread and hands control to the event loop; `on_setup` and `on_second_instance` are its hooks.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tavrin/config/app_context.hpp"
#include "tavrin/windowshell/app.hpp"
#include "tavrin/windowshell/builder.hpp"
#include "tavrin/windowshell/thread.hpp"

namespace tavrin {

inline constexpr std::size_t kContextThreadStack = 8 * 1024 * 1024;
inline constexpr const char* kContextThreadName = "create-context";

[[noreturn]] void run();
void on_setup(shell::App& app);
void on_second_instance(shell::App& app, std::vector<std::string> arguments, std::string working_directory);

// What `run` takes from the system; tests hand in fakes.
struct HostParts {
    std::function<std::unique_ptr<shell::Platform>()> make_platform;
    shell::ThreadLauncher* threads = nullptr;
    std::function<config::AppContext()> build_context;
};
[[noreturn]] void run_with(HostParts parts);

// The shell builder with the host's plugins in start-up order and `on_setup` installed.
shell::Builder make_host_builder();

// ["a", "b\\c"]: the argument list as the hand-over line writes it.
std::string debug_list(const std::vector<std::string>& items);

}  // namespace tavrin

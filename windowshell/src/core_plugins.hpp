#pragma once
// The shell core's own command groups ("app", "event", and the groups this host answers with
// "not supported"), registered with every application.
#include <memory>
#include <string>
#include <vector>

#include "tavrin/windowshell/plugin.hpp"

namespace tavrin::shell {

inline constexpr const char* kShellVersion = "1.0.0";

std::unique_ptr<Plugin> make_app_commands();
std::unique_ptr<Plugin> make_event_commands();
std::unique_ptr<Plugin> make_path_commands();
std::unique_ptr<Plugin> make_resource_commands();
// A command group whose every command answers that this host does not support it.
std::unique_ptr<Plugin> make_unsupported_commands(std::string name);
// Names of the core groups answered with "not supported".
const std::vector<std::string>& unsupported_core_groups();

}  // namespace tavrin::shell

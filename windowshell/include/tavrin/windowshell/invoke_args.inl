#pragma once
#include "tavrin/windowshell/error.hpp"

namespace tavrin::shell {

template <class T>
T required_arg(const nlohmann::json& args, const char* key) {
    if (!args.is_object() || !args.contains(key)) throw ShellError(std::string("missing argument ") + key);
    try {
        return args.at(key).get<T>();
    } catch (const nlohmann::json::exception&) {
        throw ShellError(std::string("invalid argument ") + key);
    }
}

template <class T>
T optional_arg(const nlohmann::json& args, const char* key, T fallback) {
    if (!args.is_object() || !args.contains(key) || args.at(key).is_null()) return fallback;
    return required_arg<T>(args, key);
}

}  // namespace tavrin::shell

#pragma once
// One page command call as the plugins see it, and the one-shot answer to it.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "tavrin/config/permission_tables.hpp"

namespace tavrin::shell {

using Bytes = std::vector<std::uint8_t>;
// A JSON record, or raw bytes (sent with their headers).
using InvokeBody = std::variant<nlohmann::json, Bytes>;
using InvokeAnswer = std::variant<nlohmann::json, Bytes>;

struct InvokeRequest {
    std::string plugin;
    std::string command;
    InvokeBody body;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string window;                          // label of the calling window
    const config::GlobalScope* global_scope = nullptr;

    const nlohmann::json& args() const;  // the JSON record; an empty object for raw bytes
    const Bytes* bytes() const;          // raw bytes, or nullptr for a JSON record
    std::string header(const std::string& name) const;
};

// Answers a call exactly once; later calls are ignored. Copies share the one answer.
class Responder {
public:
    using Sink = std::function<void(bool ok, InvokeAnswer answer_or_error)>;
    explicit Responder(Sink sink);

    void resolve(InvokeAnswer answer) const;
    void reject(std::string error) const;
    bool answered() const;

private:
    struct State {
        Sink sink;
        bool answered = false;
    };
    std::shared_ptr<State> state_;
};

// Reads a required argument of a JSON record; throws ShellError naming the key.
template <class T>
T required_arg(const nlohmann::json& args, const char* key);
template <class T>
T optional_arg(const nlohmann::json& args, const char* key, T fallback);

}  // namespace tavrin::shell

#include "tavrin/windowshell/invoke_args.inl"

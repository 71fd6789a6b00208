/*
 * Answers the built-in command groups that pages call. Each invoke compares the command name,
 * reads the arguments it needs, resolves the responder and returns Handled::Yes; for an unknown
 * command it returns NoSuchCommand and leaves the responder untouched. The argument checks made
 * here throw ShellError before an answer is given. Event commands are handed to the app and its
 * event hub, and closable resources live in a table kept in the app's state.
 */
#include "core_plugins.hpp"

#include <map>

#include "tavrin/windowshell/app.hpp"
#include "tavrin/windowshell/error.hpp"
#include "tavrin/windowshell/plugins.hpp"

namespace tavrin::shell {
namespace {

class AppCommands final : public Plugin {
public:
    std::string name() const override { return "app"; }

    Handled invoke(App& app, const InvokeRequest& request, const Responder& respond) override {
        const auto& context = app.context();
        const std::string& command = request.command;
        if (command == "version") respond.resolve(context.package.version.to_string());
        else if (command == "name") respond.resolve(context.package.name);
        else if (command == "identifier") respond.resolve(context.config.identifier);
        else if (command == "shell_version") respond.resolve(std::string(kShellVersion));
        else if (command == "bundle_type") {
            const auto kind = config::bundle_type();
            // Without a bundle type the page still gets an answer, namely JSON null.
            respond.resolve(kind ? nlohmann::json(*kind) : nlohmann::json(nullptr));
        } else if (command == "register_listener") {
            // Application-level page listeners (such as a mobile back button); desktop raises none.
            const auto event = required_arg<std::string>(request.args(), "event");
            const auto handler = required_arg<std::uint32_t>(request.args(), "handler");
            // The window is part of the key because handler numbers belong to a page: the same
            // number in two windows stays apart. A handler registered twice is stored twice.
            listeners_[{request.window, event}].push_back(handler);
            respond.resolve(nullptr);
        } else if (command == "remove_listener") {
            const auto event = required_arg<std::string>(request.args(), "event");
            const auto handler = required_arg<std::uint32_t>(request.args(), "handler");
            auto& handlers = listeners_[{request.window, event}];
            // Erases each copy of the number. The lookup above creates a missing entry, so
            // removing an unknown listener succeeds without an error.
            std::erase(handlers, handler);
            respond.resolve(nullptr);
        } else {
            return Handled::NoSuchCommand;
        }
        return Handled::Yes;
    }

private:
    std::map<std::pair<std::string, std::string>, std::vector<std::uint32_t>> listeners_;
};

std::string event_name_arg(const nlohmann::json& args) {
    auto event = required_arg<std::string>(args, "event");
    if (!is_valid_event_name(event)) {
        throw ShellError("Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.");
    }
    return event;
}

// Checks the number before converting it, because the JSON library's get would convert silently
// and turn -1 into 4294967295. A missing key, a negative number, a fraction and a value above
// UINT32_MAX all end in the same error.
std::uint32_t callback_arg(const nlohmann::json& args, const char* key) {
    if (!args.contains(key) || !args.at(key).is_number_unsigned() || args.at(key).get<std::uint64_t>() > UINT32_MAX) {
        throw ShellError(std::string("invalid argument ") + key);
    }
    return args.at(key).get<std::uint32_t>();
}

class EventCommands final : public Plugin {
public:
    std::string name() const override { return "event"; }

    Handled invoke(App& app, const InvokeRequest& request, const Responder& respond) override {
        const auto& args = request.args();
        const std::string& command = request.command;
        if (command == "listen") {
            const std::string event = event_name_arg(args);
            const std::uint32_t handler = callback_arg(args, "handler");
            // The answer is the hub's listener id, not the handler number. The page must send it
            // back as eventId, together with the same event name, to unlisten.
            respond.resolve(app.events().listen(event, request.window, handler));
        } else if (command == "unlisten") {
            const std::string event = event_name_arg(args);
            app.events().unlisten(event, callback_arg(args, "eventId"));
            respond.resolve(nullptr);
        } else if (command == "emit") {
            const std::string event = event_name_arg(args);
            app.emit(event, args.value("payload", nlohmann::json(nullptr)));
            respond.resolve(nullptr);
        } else if (command == "emit_to") {
            const std::string event = event_name_arg(args);
            const auto target = args.value("target", nlohmann::json::object());
            // A target that is missing or not an object counts as "Any". Other kinds are not told
            // apart; the label alone picks the window.
            const std::string kind = target.is_object() ? target.value("kind", "Any") : "Any";
            const auto payload = args.value("payload", nlohmann::json(nullptr));
            if (kind == "Any") {
                app.emit(event, payload);
            } else {
                // The target is surely an object here, since otherwise kind would be "Any". The
                // conditional yields a temporary, which the reference keeps alive to the end of
                // the block.
                const auto& label = target.contains("label") ? target.at("label") : nlohmann::json();
                if (!label.is_string()) throw ShellError("invalid argument target");
                app.emit_to(label.get<std::string>(), event, payload);
            }
            respond.resolve(nullptr);
        } else {
            return Handled::NoSuchCommand;
        }
        return Handled::Yes;
    }
};

// Of the path group, the one command that needs the system: where a base directory is.
class PathCommands final : public Plugin {
public:
    std::string name() const override { return "path"; }

    Handled invoke(App& app, const InvokeRequest& request, const Responder& respond) override {
        if (request.command != "resolve_directory") return Handled::NoSuchCommand;
        // Numbered as the page-side path API numbers its base directories.
        static const std::map<int, const char*> kDirectories{
            {2, "$CACHE"},         {3, "$CONFIG"},    {4, "$DATA"},       {5, "$LOCALDATA"},
            {7, "$DOWNLOAD"},      {12, "$TEMP"},     {13, "$APPCONFIG"}, {14, "$APPDATA"},
            {15, "$APPLOCALDATA"}, {16, "$APPCACHE"}, {21, "$HOME"},
        };
        const int directory = required_arg<int>(request.args(), "directory");
        const auto variable = kDirectories.find(directory);
        // A number outside the table and a directory the system cannot supply both leave folder
        // empty, so they share one error below.
        const auto folder =
            variable == kDirectories.end() ? std::nullopt : resolve_base_directory(app, variable->second);
        if (!folder)
            throw ShellError("unknown path: directory " + std::to_string(directory) + " is not known on this system");
        const auto sub = optional_arg<std::string>(request.args(), "path", "");
        // Joining an empty path would add a trailing separator, hence the separate case.
        // Normalising works on the text alone, without looking at the disk: "b/../c" becomes "c".
        respond.resolve((sub.empty() ? *folder : *folder / sub).lexically_normal().string());
        return Handled::Yes;
    }
};

// "resources": closing what the page holds by number.
class ResourceCommands final : public Plugin {
public:
    std::string name() const override { return "resources"; }
    Handled invoke(App& app, const InvokeRequest& request, const Responder& respond) override {
        if (request.command != "close") return Handled::NoSuchCommand;
        const auto rid = required_arg<std::uint32_t>(request.args(), "rid");
        if (!resources(app).close(rid)) throw ShellError("no resource with the handle " + std::to_string(rid));
        respond.resolve(nullptr);
        return Handled::Yes;
    }
};

// Keeps a group name registered although it has no commands. The host can then tell a known group
// from a plugin nobody added: the tests expect "not supported by this host" for menu, but "not
// found" for opener.
class UnsupportedCommands final : public Plugin {
public:
    explicit UnsupportedCommands(std::string name) : name_(std::move(name)) {}
    std::string name() const override { return name_; }
    Handled invoke(App&, const InvokeRequest&, const Responder&) override { return Handled::NoSuchCommand; }

private:
    std::string name_;
};

}  // namespace

// Takes ownership and returns the number the page will use. Numbers come from a running counter,
// not from free slots, so a closed number is not handed straight to the next resource.
std::uint32_t ResourceTable::add(std::unique_ptr<Resource> resource) {
    const std::uint32_t rid = next_++;
    resources_.emplace(rid, std::move(resource));
    return rid;
}

// Creates the table on first use and leaves it in the app's state, so later callers get the same
// table and its handles stay valid between calls.
ResourceTable& resources(App& app) {
    if (auto* table = app.state<ResourceTable>()) return *table;
    return app.manage(std::make_shared<ResourceTable>());
}

std::unique_ptr<Plugin> make_app_commands() { return std::make_unique<AppCommands>(); }
std::unique_ptr<Plugin> make_event_commands() { return std::make_unique<EventCommands>(); }
std::unique_ptr<Plugin> make_path_commands() { return std::make_unique<PathCommands>(); }
std::unique_ptr<Plugin> make_resource_commands() { return std::make_unique<ResourceCommands>(); }
std::unique_ptr<Plugin> make_unsupported_commands(std::string name) {
    return std::make_unique<UnsupportedCommands>(std::move(name));
}

const std::vector<std::string>& unsupported_core_groups() {
    static const std::vector<std::string> groups{"image", "menu", "tray", "webview", "window"};
    return groups;
}

}  // namespace tavrin::shell

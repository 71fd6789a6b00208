#pragma once
// The running application: context, plugins, windows by label, events and managed state.
#include <any>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include "tavrin/config/app_context.hpp"
#include "tavrin/windowshell/events.hpp"
#include "tavrin/windowshell/platform.hpp"
#include "tavrin/windowshell/plugin.hpp"

namespace tavrin::shell {

class App;

class Window {
public:
    Window(App& app, std::string label, std::unique_ptr<NativeWindow> native)
        : app_(app), label_(std::move(label)), native_(std::move(native)) {}
    const std::string& label() const { return label_; }
    bool set_focus() { return native_->focus(); }
    void evaluate_script(const std::string& script) { native_->evaluate_script(script); }
    void close() { native_->close(); }
    NativeWindow& native() { return *native_; }

private:
    App& app_;
    std::string label_;
    std::unique_ptr<NativeWindow> native_;
};

class App {
public:
    App(config::AppContext context, std::unique_ptr<Platform> platform);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    const config::AppContext& context() const { return context_; }
    Platform& platform() { return *platform_; }

    // Sets the plugin up with its settings and registers its commands; throws ShellError naming it.
    void add_plugin(std::unique_ptr<Plugin> plugin);
    Plugin* plugin(std::string_view name);
    const std::vector<std::unique_ptr<Plugin>>& plugins() const { return plugins_; }

    // Managed state, one value per type.
    template <class T>
    T& manage(std::shared_ptr<T> value) {
        auto& slot = state_[std::type_index(typeid(T))];
        slot = value;
        return *value;
    }
    template <class T>
    T* state() {
        const auto found = state_.find(std::type_index(typeid(T)));
        return found == state_.end() ? nullptr : std::any_cast<std::shared_ptr<T>>(found->second).get();
    }

    // Creates the configured window `label` (or every window marked for creation).
    Window& create_window(const config::WindowSettings& settings);
    Window* window(std::string_view label);

    EventHub& events() { return events_; }
    // Emits a page event to every listener.
    void emit(std::string_view event, const nlohmann::json& payload);
    void emit_to(std::string_view window, std::string_view event, const nlohmann::json& payload);
    void deliver_callback(const std::string& window, std::uint32_t handler, const nlohmann::json& message);

    // Ends the event loop; the process then ends with `code`.
    void exit(int code);
    int exit_code() const { return exit_code_; }
    // Starts the executable again with the same arguments, then ends this process with 0.
    void restart();

    // Handles one request of a web view on the private scheme (assets or commands).
    void handle_scheme_request(SchemeRequest request, SchemeResponder respond);

    // The exit event for every plugin, in registration order; runs once.
    void run_exit_event();

private:
    void close_window(const std::string& label);
    void dispatch_command(const SchemeRequest& request, std::string_view encoded_command, SchemeResponder respond);

    config::AppContext context_;
    std::unique_ptr<Platform> platform_;
    std::vector<std::unique_ptr<Plugin>> plugins_;
    std::map<std::string, std::unique_ptr<Window>, std::less<>> windows_;
    std::map<std::type_index, std::any> state_;
    EventHub events_;
    int exit_code_ = 0;
    bool exiting_ = false;
    bool exit_event_done_ = false;
};

// Where the page's commands go: POST app://localhost/<kIpcPath>/<encoded command>.
inline constexpr std::string_view kScheme = "app";
inline constexpr std::string_view kIpcPath = "/__tavrin_ipc__/";
// The header the page bridge sends with every command (name in lower case, value "1"). A
// "no-cors" request cannot carry it, so a call bearing it is either same-origin or a CORS request
// whose Origin the browser names.
inline constexpr std::string_view kIpcHeader = "tavrin-ipc";
// The deepest nesting of arrays and objects a command's JSON arguments may have.
inline constexpr std::size_t kMaxJsonDepth = 512;

// The page bridge injected into every web view before the page's scripts.
std::string bridge_script();

}  // namespace tavrin::shell

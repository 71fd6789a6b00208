#include "tavrin/windowshell/app.hpp"

#include <algorithm>

#include "core_plugins.hpp"
#include "tavrin/config/asset_serving.hpp"
#include "tavrin/config/scopes.hpp"
#include "tavrin/config/text.hpp"
#include "tavrin/config/url.hpp"
#include "tavrin/windowshell/error.hpp"
#include "tavrin/windowshell/plugins.hpp"

namespace tavrin::shell {
namespace {

constexpr std::string_view kLocalOrigin = "app://localhost";

SchemeResponse text_response(int status, std::string reason, std::string_view text) {
    SchemeResponse response;
    response.status = status;
    response.reason = std::move(reason);
    response.headers["Content-Type"] = "text/plain; charset=utf-8";
    response.body.assign(text.begin(), text.end());
    return response;
}

// "app://localhost/a/b?c" -> "/a/b?c"; absent for another host or scheme.
std::optional<std::string> local_target(std::string_view uri) {
    if (!uri.starts_with(kLocalOrigin)) return std::nullopt;
    std::string_view rest = uri.substr(kLocalOrigin.size());
    if (!rest.empty() && rest.front() != '/' && rest.front() != '?' && rest.front() != '#') return std::nullopt;
    return std::string(rest);
}

bool is_local_page(std::string_view page_uri) {
    const auto target = local_target(page_uri);
    return target.has_value();
}

// Where the call itself came from. The window's address is not enough: a sandboxed frame of the
// application's page (origin "null") or a frame of another site shares that address, and its
// "no-cors" POST carries no Origin at all in WebKitGTK. Such a request cannot carry the bridge's
// own header either; one that does is same-origin (WebKitGTK then names no origin, WebView2 names
// the page's) or a CORS request, whose Origin the browser always names.
bool is_local_caller(const SchemeRequest& request) {
    const auto marker = request.headers.find(std::string(kIpcHeader));
    if (marker == request.headers.end() || marker->second != "1") return false;
    const auto origin = request.headers.find("origin");
    return (origin == request.headers.end() || origin->second == kLocalOrigin) && is_local_page(request.page_uri);
}

// Strict form for command names: invalid escapes, invalid UTF-8 or control characters refuse.
std::optional<std::string> decode_command(std::string_view encoded) {
    if (encoded.size() > 256) return std::nullopt;
    const std::string decoded = config::percent_decode_lossy(encoded);
    // These bytes are U+FFFD, which the lossy decoder puts in place of bad input. A name that
    // really contains that character is refused too.
    if (decoded.find("\xEF\xBF\xBD") != std::string::npos) return std::nullopt;
    for (char c : decoded)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return std::nullopt;
    return decoded;
}

// How deeply the arrays and objects of a JSON text nest, found without parsing it (brackets
// inside strings are skipped). Code that walks parsed values recursively (copying, answering,
// delivering an event) would overflow the stack on a page's deeply nested text.
bool nests_deeper_than(const Bytes& text, std::size_t limit) {
    // Only the depth is counted, not whether brackets match; malformed text is left to the parser.
    // For {"a":[1]} the depth reaches 2, so a limit of 2 admits it and a limit of 1 stops at the
    // inner bracket.
    std::size_t depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = text[i];
        if (in_string) {
            // The byte after a backslash is skipped, so an escaped quote does not end the string
            // and brackets after it are not counted.
            if (c == '\\') ++i;
            else if (c == '"') in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            // Closing brackets are counted only above zero, since the unsigned depth would
            // otherwise wrap round to a huge value.
            if (++depth > limit) return true;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return false;
}

}  // namespace

// The context and platform are in place before the first add_plugin, which reads the settings and
// hands this object to setup. The built-in groups come first, so a later plugin that reuses one of
// their names is refused.
App::App(config::AppContext context, std::unique_ptr<Platform> platform)
    : context_(std::move(context)), platform_(std::move(platform)) {
    add_plugin(make_app_commands());
    add_plugin(make_event_commands());
    add_plugin(make_path_commands());
    add_plugin(make_resource_commands());
    for (const auto& group : unsupported_core_groups()) add_plugin(make_unsupported_commands(group));
}

App::~App() = default;

void App::add_plugin(std::unique_ptr<Plugin> plugin) {
    if (!plugin) throw ShellError("no plugin given");
    const std::string name = plugin->name();
    if (this->plugin(name)) throw ShellError("plugin " + name + " is already registered");
    const auto settings = context_.config.plugins.find(name);
    try {
        // A plugin joins the list only after setup has succeeded, so a failed one is never found
        // or told to exit, and plugin() does not yet find it during its own setup. Without
        // configured settings it receives null.
        plugin->setup(*this, settings == context_.config.plugins.end() ? nlohmann::json() : settings->second);
    } catch (const std::exception& error) { throw ShellError("failed to set up plugin " + name + ": " + error.what()); }
    plugins_.push_back(std::move(plugin));
}

Plugin* App::plugin(std::string_view name) {
    for (const auto& p : plugins_)
        if (p->name() == name) return p.get();
    return nullptr;
}

Window& App::create_window(const config::WindowSettings& settings) {
    if (windows_.contains(settings.label)) throw ShellError("a window labelled " + settings.label + " already exists");
    const auto data = platform_->user_directory(UserDirectory::Data);
    const auto cache = platform_->user_directory(UserDirectory::Cache);
    if (!data || !cache) throw ShellError("the user's data folder is unknown");

    WindowSpec spec;
    spec.settings = settings;
    spec.scheme = std::string(kScheme);
    // "index.html" is the root itself, so the page's router starts at "/".
    spec.start_uri = std::string(kLocalOrigin) + "/" + (settings.page == "index.html" ? "" : settings.page);
    spec.init_script = bridge_script();
    // The bridge comes before the plugins' scripts, and only plugins registered by now contribute;
    // one added later is missing from this window's page.
    for (const auto& p : plugins_) spec.init_script += p->page_script();
    spec.icon = context_.default_window_icon;
    // The identifier gives each application its own folders below the user's.
    spec.data_directory = *data / context_.config.identifier;
    spec.cache_directory = *cache / context_.config.identifier;

    const std::string label = settings.label;
    WindowHandlers handlers;
    handlers.on_scheme_request = [this, label](SchemeRequest request, SchemeResponder respond) {
        // The label is set here, whatever the request held before, because the access check and
        // the answers depend on knowing the real window.
        request.window = label;
        handle_scheme_request(std::move(request), std::move(respond));
    };
    handlers.on_close_requested = [this, label] { close_window(label); };
    handlers.on_destroyed = [this, label] {
        // Listeners go at once, so no event is sent to the window while its removal waits in the
        // loop.
        events_.forget_window(label);
        // The native window object is released from the loop, not inside its own signal.
        platform_->post([this, label] {
            windows_.erase(label);
            // Without the exiting_ test, windows closing during a shutdown would replace a chosen
            // exit code: exit(3) would end as 0.
            if (windows_.empty() && !exiting_) exit(0);
        });
    };
    // A new page in the same window knows nothing of the old page's listeners, so they are dropped
    // before it registers its own.
    handlers.on_page_load_started = [this, label] {
        events_.forget_window(label);
        // Handles belong to the page that opened them (there is one window with a page).
        resources(*this).clear();
    };
    // A link leading out of the application (a blank-target link, say) goes to the system's
    // handler when the URL scope admits it; it never replaces the application's page.
    handlers.on_external_navigation = [this](std::string uri) {
        const auto* opener = state<OpenerSettings>();
        // Needs both the registered plugin and its setting. Without either, or without a scope for
        // "opener" below, the link is silently ignored.
        if (!plugin("opener") || !opener || !opener->open_links_on_click) return;
        const auto scope = context_.permissions.global_scopes.find("opener");
        if (scope == context_.permissions.global_scopes.end()) return;
        if (config::UrlScope(scope->second).refuse(uri)) return;
        platform_->services().url_opener->open_url(config::parse_url(uri)->serialize(),
                                                   [](std::optional<std::string>) {});
    };

    // If the platform throws here, windows_ is unchanged and the label stays free. The handlers
    // look windows up by label, so they do not need the Window object that is made next.
    auto native = platform_->create_window(spec, std::move(handlers));
    auto window = std::make_unique<Window>(*this, label, std::move(native));
    // The reference stays valid after the move, because the map takes over the pointer and not the
    // object. It ends when the destroyed window is erased.
    Window& ref = *window;
    windows_.emplace(label, std::move(window));
    return ref;
}

Window* App::window(std::string_view label) {
    const auto found = windows_.find(label);
    return found == windows_.end() ? nullptr : found->second.get();
}

void App::close_window(const std::string& label) {
    if (Window* w = window(label)) w->close();
}

void App::deliver_callback(const std::string& window_label, std::uint32_t handler, const nlohmann::json& message) {
    // An answer or event may arrive after its window has gone; it is then dropped.
    if (Window* w = window(window_label)) w->evaluate_script(callback_script(handler, message));
}

void App::emit(std::string_view event, const nlohmann::json& payload) {
    for (const auto& d : events_.deliveries(event, payload)) deliver_callback(d.window, d.handler, d.message);
}

void App::emit_to(std::string_view window_label, std::string_view event, const nlohmann::json& payload) {
    for (const auto& d : events_.deliveries(event, payload, std::string(window_label))) {
        deliver_callback(d.window, d.handler, d.message);
    }
}

// Returns to the caller at once. Builder::run runs the exit hooks and ends the process with this
// code after the loop has stopped.
void App::exit(int code) {
    exit_code_ = code;
    exiting_ = true;
    platform_->quit();
}

void App::restart() {
    auto arguments = platform_->arguments();
    // The first argument is the program itself, which spawn receives separately: "app --x" is
    // launched again with just "--x".
    if (!arguments.empty()) arguments.erase(arguments.begin());
    // The single-instance name is freed first, so the new process does not hand over to this one.
    run_exit_event();
    ProcessLauncher& launcher = *platform_->services().launcher;
    launcher.spawn(launcher.executable(), arguments);
    exit(0);
}

void App::run_exit_event() {
    if (exit_event_done_) return;
    // Set before the loop, so neither a hook that leads back here nor the later call from
    // Builder::run after a restart runs the hooks twice.
    exit_event_done_ = true;
    for (const auto& p : plugins_) p->on_exit(*this);
}

void App::handle_scheme_request(SchemeRequest request, SchemeResponder respond) {
    const auto target = local_target(request.uri);
    if (!target) {
        respond(text_response(404, "Not Found", "not found"));
        return;
    }
    // Command addresses are recognised before assets, so an asset under this prefix cannot be
    // reached.
    if (target->starts_with(kIpcPath)) {
        if (request.method != "POST") {
            respond(text_response(405, "Method Not Allowed", "commands are sent with POST"));
            return;
        }
        std::string_view encoded = std::string_view(*target).substr(kIpcPath.size());
        // The query is cut off while the name is still encoded, so an escaped question mark
        // remains part of the name.
        if (const auto cut = encoded.find_first_of("?#"); cut != std::string_view::npos)
            encoded = encoded.substr(0, cut);
        dispatch_command(request, encoded, std::move(respond));
        return;
    }
    if (request.method != "GET" && request.method != "HEAD") {
        respond(text_response(405, "Method Not Allowed", "method not allowed"));
        return;
    }
    auto served = config::serve_asset(context_.assets, *target);
    if (!served) {
        respond(text_response(404, "Not Found", "not found"));
        return;
    }
    SchemeResponse response;
    response.headers["Content-Type"] = served->media_type;
    // HEAD gets the same status and type as GET, but no bytes.
    if (request.method == "GET") response.body = std::move(served->bytes);
    respond(std::move(response));
}

void App::dispatch_command(const SchemeRequest& request, std::string_view encoded_command, SchemeResponder respond) {
    const auto command_text = decode_command(encoded_command);
    const std::string_view text = command_text ? std::string_view(*command_text) : std::string_view{};
    // The first bar separates the two names. In "plugin:opener|open_url" it stands at 13, so the
    // plugin is the 6 characters from 7 and the command starts at 14. A bar at 7 means an empty
    // plugin name, and one at the very end an empty command.
    const auto bar = text.find('|');
    if (!command_text || !text.starts_with("plugin:") || bar == std::string_view::npos || bar == 7 ||
        bar + 1 == text.size()) {
        respond(text_response(400, "Bad Request", "invalid command name"));
        return;
    }
    InvokeRequest invoke;
    invoke.plugin = std::string(text.substr(7, bar - 7));
    invoke.command = std::string(text.substr(bar + 1));
    invoke.window = request.window;
    const config::CallOrigin origin{
        request.window, request.window,
        is_local_caller(request) ? config::ExecutionContext::Local : config::ExecutionContext::Remote};

    // The access check runs before any plugin code sees the call.
    const auto decision = context_.permissions.check(invoke.plugin, invoke.command, origin);
    // Refusal comes before the body and the plugin are looked at, so a caller without permission
    // does not learn whether the plugin exists.
    if (const auto* refused = std::get_if<config::AccessRefused>(&decision)) {
        respond(text_response(403, "Forbidden", refused->message));
        return;
    }
    invoke.global_scope = std::get<config::AccessGranted>(decision).global_scope;
    if (!request.body_error && request.body.size() > kMaxRequestBody) {
        respond(text_response(413, "Payload Too Large",
                              "the request body is larger than " + std::to_string(kMaxRequestBody >> 20) + " MiB"));
        return;
    }
    if (request.body_error) {
        // The wording of the platform's message selects the status, so a change to that text must
        // be matched here or 413 turns into 400.
        const bool too_large = request.body_error->starts_with("the request body is larger");
        respond(too_large ? text_response(413, "Payload Too Large", *request.body_error)
                          : text_response(400, "Bad Request", *request.body_error));
        return;
    }

    for (const auto& [name, value] : request.headers) invoke.headers[name] = value;
    const std::string content_type = invoke.header("content-type");
    // Comparing only the start also admits a charset parameter. An empty or null body becomes an
    // empty object, so plugins can look up arguments without a special case.
    if (content_type.starts_with("application/json")) {
        if (request.body.empty()) {
            invoke.body = nlohmann::json::object();
        } else if (nests_deeper_than(request.body, kMaxJsonDepth)) {
            respond(text_response(400, "Bad Request",
                                  "command arguments nest deeper than " + std::to_string(kMaxJsonDepth) + " levels"));
            return;
        } else {
            // With exceptions switched off, the parser reports bad text as a discarded value,
            // which is tested together with the kind of value.
            auto parsed = nlohmann::json::parse(request.body.begin(), request.body.end(), nullptr, false);
            if (parsed.is_discarded() || !(parsed.is_object() || parsed.is_null())) {
                respond(text_response(400, "Bad Request", "command arguments must be a JSON object"));
                return;
            }
            invoke.body = parsed.is_null() ? nlohmann::json::object() : std::move(parsed);
        }
    } else {
        // Any other content type reaches the plugin as raw bytes, without parsing or a depth
        // limit.
        invoke.body = request.body;
    }

    Plugin* target = plugin(invoke.plugin);
    const std::string key = config::command_key(invoke.plugin, invoke.command);
    if (!target) {
        respond(text_response(404, "Not Found", "plugin " + invoke.plugin + " not found"));
        return;
    }
    // The scheme responder is captured by value, so a plugin may keep the Responder and answer
    // long after this function has returned.
    Responder responder([respond](bool ok, InvokeAnswer answer) {
        if (!ok) {
            respond(text_response(400, "Bad Request", std::get<nlohmann::json>(answer).get<std::string>()));
            return;
        }
        SchemeResponse response;
        if (auto* json = std::get_if<nlohmann::json>(&answer)) {
            // Invalid UTF-8 in an answer is replaced with U+FFFD. The default would throw,
            // possibly in a later callback where nothing turns the exception into an answer.
            const std::string text = json->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
            response.headers["Content-Type"] = "application/json";
            response.body.assign(text.begin(), text.end());
        } else {
            response.headers["Content-Type"] = "application/octet-stream";
            response.body = std::move(std::get<Bytes>(answer));
        }
        respond(std::move(response));
    });
    try {
        // NoSuchCommand tells that the plugin has left the call unanswered, so the rejection is
        // given here. A plugin that returns Yes has to answer itself, now or later.
        if (target->invoke(*this, invoke, responder) == Handled::NoSuchCommand) {
            responder.reject("Command " + key + " is not supported by this host");
        }
    } catch (const std::exception& error) { responder.reject(error.what()); }
}

}  // namespace tavrin::shell

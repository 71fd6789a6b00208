/*
 * Brings the host up and turns start-up failures into exit code 101. run supplies the real system
 * parts to run_with, which creates the platform, the builder and the context in that order and
 * then gives them to the event loop. During start-up the loop's side calls on_setup, which adds
 * the last plugins and registers the URL schemes; a later start of the program reaches the running
 * one through on_second_instance.
 */
#include "lib.hpp"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>

#include "tavrin/windowshell/builder.hpp"
#include "tavrin/windowshell/error.hpp"
#include "tavrin/windowshell/plugins.hpp"

namespace tavrin {

namespace {
constexpr const char* kContextFailedLine =
    "the generated context of the Tavrin window shell failed during its creation\n";
constexpr const char* kRunFailedSentence = "error while running the Tavrin window shell application";
}  // namespace

void run() { run_with({shell::make_platform, &shell::system_thread_launcher(), config::build_app_context}); }

namespace {

// An error nobody caught (one thrown through the event loop's C frames, say) is still fatal
// with exit code 101, like every other failure of the host.
[[noreturn]] void terminate_with_101() {
    // Stays in use when there is no current exception or when it is not a std::exception.
    std::string message = "unknown error";
    if (const auto current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& error) { message = error.what(); } catch (...) {
        }
    }
    std::fprintf(stderr, "fatal error in the Tavrin host: %s\n", message.c_str());
    std::fflush(stderr);
    // _Exit runs no destructors or exit handlers and need not flush streams, hence the explicit
    // flush before it.
    std::_Exit(101);
}

}  // namespace

void run_with(HostParts parts) {
    // Installed before anything else, so an uncaught exception from make_platform or
    // make_host_builder, which run outside the try blocks, also ends with 101.
    std::set_terminate(terminate_with_101);
    std::unique_ptr<shell::Platform> platform = parts.make_platform();
    shell::Platform& system = *platform;

    shell::Builder builder = make_host_builder();

    // The record is large; it is built on a thread with a generous stack while this one waits.
    std::optional<config::AppContext> context;
    // Written by the context thread and read here without a lock; that works because run_and_join
    // returns only after the thread has finished.
    bool context_failed = false;
    const auto thread_error = parts.threads->run_and_join(kContextThreadName, kContextThreadStack, [&] {
        // The error is only recorded and printed on this thread. The exit itself is left to the
        // waiting thread, which adds its own line first.
        try {
            context.emplace(parts.build_context());
        } catch (const std::exception& error) {
            context_failed = true;
            system.write_stderr(std::string("thread '") + kContextThreadName + "' failed at " + __FILE__ + ":" +
                                std::to_string(__LINE__) + ":\n" + error.what() + "\n");
        }
    });
    // Must come before the check of context: if the thread was never created, context is empty
    // too, and the message below would name the wrong cause.
    if (thread_error) shell::fatal(system, "unable to create thread with 8MiB stack: " + *thread_error);
    if (context_failed || !context) {
        system.write_stderr(kContextFailedLine);
        system.exit_process(101);
    }

    try {
        builder.run(std::move(*context), std::move(platform));
    } catch (const std::exception& error) {
        shell::fatal(system, std::string(kRunFailedSentence) + ": " + error.what());
    }
}

shell::Builder make_host_builder() {
    shell::Builder builder;
    // The order of these calls is the order of registration. The plugins added by on_setup come
    // after them.
    builder.plugin(shell::make_process_plugin())
        .plugin(shell::make_single_instance_plugin(on_second_instance))
        .plugin(shell::make_updater_plugin())
        .plugin(shell::make_autostart_plugin({}))
        .plugin(shell::make_deep_link_plugin());
    builder.setup(on_setup);
    return builder;
}

void on_setup(shell::App& app) {
    app.add_plugin(shell::make_fs_plugin());
    app.add_plugin(shell::make_dialog_plugin());
    app.add_plugin(shell::make_opener_plugin(true));

    // Every start of a running instance writes the registration again, so it names this program.
    auto* deep_link = app.state<shell::DeepLinkState>();
    // An installation without deep-link settings is valid: set-up succeeds and no registration is
    // written.
    if (!deep_link || !deep_link->has_settings()) return;
    auto& services = app.platform().services();
    // Built once and shared by all schemes; the executable is the path of the program now running.
    const shell::LaunchEntry entry{
        app.context().config.identifier, app.context().config.product_name, services.launcher->executable(), {}};
    for (const auto& scheme : deep_link->schemes()) {
        try {
            services.schemes->register_scheme(scheme, entry);
        } catch (const std::exception& error) {
            // Adds the scheme to the error and lets it stop the start. Schemes registered earlier
            // in the loop stay registered.
            throw shell::ShellError("failed to register the URL scheme " + scheme + ": " + error.what());
        }
    }
}

std::string debug_list(const std::vector<std::string>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += ", ";
        out += '"';
        // Unsigned, so that the bytes of UTF-8 text are 0x80 and above. As negative values they
        // would fall under the c < 0x20 test and be escaped.
        for (unsigned char c : items[i]) {
            switch (c) {
                case '\\':
                    out += "\\\\";
                    break;
                case '"':
                    out += "\\\"";
                    break;
                case '\n':
                    out += "\\n";
                    break;
                case '\r':
                    out += "\\r";
                    break;
                case '\t':
                    out += "\\t";
                    break;
                case '\0':
                    out += "\\0";
                    break;
                default:
                    if (c < 0x20 || c == 0x7f) {
                        char escaped[12];
                        std::snprintf(escaped, sizeof escaped, "\\u{%x}", c);
                        out += escaped;
                    } else {
                        out += static_cast<char>(c);
                    }
            }
        }
        out += '"';
    }
    return out + "]";
}

void on_second_instance(shell::App& app, std::vector<std::string> arguments, std::string /*working_directory*/) {
    // Runs before the line is printed, because that line speaks of the event as already triggered.
    // Without deep-link state the step is skipped, and likewise the focus when window main is
    // gone.
    if (auto* deep_link = app.state<shell::DeepLinkState>()) deep_link->handle_arguments(app, arguments);
    app.platform().write_stdout("a new app instance was opened with " + debug_list(arguments) +
                                " and the deep link event was already triggered\n");
    if (shell::Window* main = app.window("main")) main->set_focus();
}

}  // namespace tavrin

// "opener": opens e-mail, telephone and web links with the system's handler, nothing else, and
// shows a file in the file manager.
#include "tavrin/config/url.hpp"
#include "tavrin/windowshell/app.hpp"
#include "tavrin/windowshell/error.hpp"
#include "tavrin/windowshell/plugins.hpp"

namespace tavrin::shell {
namespace {

// A refusal found before the system is asked is thrown as ShellError, which the dispatcher turns
// into a rejection; what the system itself reports arrives later through finish.
class OpenerPlugin final : public Plugin {
public:
    explicit OpenerPlugin(bool open_links_on_click) : open_links_on_click_(open_links_on_click) {}
    std::string name() const override { return "opener"; }

    void setup(App& app, const nlohmann::json&) override {
        // The click setting is kept as application state because App's external navigation handler
        // reads it there, without a call to this plugin.
        app.manage(std::make_shared<OpenerSettings>(OpenerSettings{open_links_on_click_}));
    }

    Handled invoke(App& app, const InvokeRequest& request, const Responder& respond) override {
        // The responder is captured by value, so the answer can still be given after invoke has
        // returned. No error resolves the call with null.
        const auto finish = [respond](std::optional<std::string> error) {
            if (error) respond.reject(*error);
            else respond.resolve(nullptr);
        };
        if (request.command == "open_url") {
            const auto url = required_arg<std::string>(request.args(), "url");
            // An explicit null for "with" counts as absent.
            if (request.args().contains("with") && !request.args().at("with").is_null()) {
                throw ShellError("opening with a chosen program is not supported by this host");
            }
            // A call without a scope of its own is checked against an empty one, so the refusal
            // test runs on both routes. The dereference of parse_url below relies on that test
            // having turned away text that does not parse.
            static const config::GlobalScope kNothing;
            if (const auto refusal =
                    config::UrlScope(request.global_scope ? *request.global_scope : kNothing).refuse(url)) {
                throw ShellError(*refusal);
            }
            // The parsed form is what was checked, so it is what the system receives.
            app.platform().services().url_opener->open_url(config::parse_url(url)->serialize(), finish);
            return Handled::Yes;
        }
        if (request.command == "reveal_item_in_dir") {
            const auto& args = request.args();
            std::vector<std::string> paths;
            if (args.contains("paths") && args.at("paths").is_array()) {
                paths = required_arg<std::vector<std::string>>(args, "paths");
            } else {
                paths.push_back(required_arg<std::string>(args, "path"));
            }
            if (paths.empty()) throw ShellError("invalid argument paths");
            std::filesystem::path path(paths.front());
            // The zero byte is looked for in the original string, because a C-style system call
            // would stop reading there and see a shorter path than the one checked.
            if (paths.front().find('\0') != std::string::npos || !path.is_absolute()) {
                throw ShellError("the path must be absolute: " + paths.front());
            }
            // Normalising is purely textual: "/a/b/../c" becomes "/a/c" without touching the disk
            // or resolving symbolic links.
            app.platform().services().url_opener->reveal(path.lexically_normal(), finish);
            return Handled::Yes;
        }
        return Handled::NoSuchCommand;
    }

private:
    bool open_links_on_click_;
};

}  // namespace

std::unique_ptr<Plugin> make_opener_plugin(bool open_links_on_click) {
    return std::make_unique<OpenerPlugin>(open_links_on_click);
}

}  // namespace tavrin::shell

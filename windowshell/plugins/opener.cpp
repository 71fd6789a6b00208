// "opener": opens e-mail, telephone and web links with the system's handler, nothing else.
#include "tavrin/config/url.hpp"
#include "tavrin/windowshell/app.hpp"
#include "tavrin/windowshell/error.hpp"
#include "tavrin/windowshell/plugins.hpp"

namespace tavrin::shell {
namespace {

class OpenerPlugin final : public Plugin {
public:
    explicit OpenerPlugin(bool open_links_on_click) : open_links_on_click_(open_links_on_click) {}
    std::string name() const override { return "opener"; }

    Handled invoke(App& app, const InvokeRequest& request, const Responder& respond) override {
        if (request.command != "open_url") return Handled::NoSuchCommand;
        const auto url = required_arg<std::string>(request.args(), "url");
        if (request.args().contains("with") && !request.args().at("with").is_null()) {
            throw ShellError("opening with a chosen program is not supported by this host");
        }
        static const config::GlobalScope kNothing;
        if (const auto refusal = config::UrlScope(request.global_scope ? *request.global_scope : kNothing).refuse(url)) {
            throw ShellError(*refusal);
        }
        // The parsed form is what was checked, so it is what the system receives.
        app.platform().open_url(config::parse_url(url)->serialize(), [respond](std::optional<std::string> error) {
            if (error) respond.reject(*error);
            else respond.resolve(nullptr);
        });
        return Handled::Yes;
    }

private:
    bool open_links_on_click_;
};

}  // namespace

std::unique_ptr<Plugin> make_opener_plugin(bool open_links_on_click) {
    return std::make_unique<OpenerPlugin>(open_links_on_click);
}

}  // namespace tavrin::shell

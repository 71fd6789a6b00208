// "dialog": the native save dialog; the chosen file joins the file scope before the answer.
#include "tavrin/windowshell/app.hpp"
#include "tavrin/windowshell/error.hpp"
#include "tavrin/windowshell/plugins.hpp"

namespace tavrin::shell {
namespace {

// Turns the page's JSON into dialog options. Missing or null "options" give the defaults, and a
// null member counts as absent, so the page may send each key without a value.
SaveDialogOptions save_options(const nlohmann::json& args) {
    SaveDialogOptions options;
    const auto found = args.find("options");
    if (found == args.end() || found->is_null()) return options;
    const nlohmann::json& o = *found;
    if (!o.is_object()) throw ShellError("invalid argument options");
    if (o.contains("title") && !o.at("title").is_null()) options.title = required_arg<std::string>(o, "title");
    if (o.contains("defaultPath") && !o.at("defaultPath").is_null()) {
        options.default_path = required_arg<std::string>(o, "defaultPath");
    }
    if (o.contains("filters") && !o.at("filters").is_null()) {
        if (!o.at("filters").is_array()) throw ShellError("invalid argument filters");
        for (const auto& filter : o.at("filters")) {
            // {"name": "PDF", "extensions": ["pdf"]} becomes the pair ("PDF", ["pdf"]). The order
            // of the filters is kept.
            options.filters.emplace_back(required_arg<std::string>(filter, "name"),
                                         required_arg<std::vector<std::string>>(filter, "extensions"));
        }
    }
    return options;
}

class DialogPlugin final : public Plugin {
public:
    std::string name() const override { return "dialog"; }
    // Called for its side effect: it creates the shared file access state if no other plugin has
    // done so.
    void setup(App& app, const nlohmann::json&) override { file_access(app); }

    Handled invoke(App& app, const InvokeRequest& request, const Responder& respond) override {
        if (request.command != "save") return Handled::NoSuchCommand;
        const SaveDialogOptions options = save_options(request.args());
        // The asking window may not be found; the dialog then opens without an owner.
        Window* parent = app.window(request.window);
        // The callback may run after invoke has returned, so it holds its own copy of respond. app
        // is held by reference and must outlive an open dialog.
        app.platform().services().save_dialog->show(parent ? &parent->native() : nullptr, options,
                                                    [&app, respond](std::optional<std::filesystem::path> chosen) {
                                                        if (!chosen) {
                                                            // Cancelling is a normal result: the page gets null,
                                                            // not an error.
                                                            respond.resolve(nullptr);
                                                            return;
                                                        }
                                                        // The page may write to the file as soon as it has
                                                        // the answer, so the permission has to be in place
                                                        // first.
                                                        file_access(app).allow_file(*chosen);
                                                        respond.resolve(chosen->string());
                                                    });
        // Means that the command was accepted; the answer itself may still be pending.
        return Handled::Yes;
    }
};

}  // namespace

std::unique_ptr<Plugin> make_dialog_plugin() { return std::make_unique<DialogPlugin>(); }

}  // namespace tavrin::shell

// The real host with the real web application, for tests under Xvfb. Two things
// differ from the shipped program, both read from the environment:
//   TAVRIN_TEST_SAVE_DIR  the save dialog is a double: it "chooses"
//   <dir>/<suggested file name> at
//                         once and appends what it was asked to
//                         <dir>/../save-dialog.log.
//   TAVRIN_TEST_DRIVER    a script added after the bridge in every page of
//   window `main`; it acts
//                         as the user and reports through POST
//                         app://localhost/__test_report__, whose bodies go to
//                         TAVRIN_TEST_REPORT, one line each.
// Everything else (plugins, grants, URL opening through the desktop, the
// instance lock, the scheme registration) is the program's own.
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "lib/lib.hpp"
#include "tavrin/windowshell/platform.hpp"

namespace {

using namespace tavrin::shell;

std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

class PresetSaveDialog final : public SaveDialog {
public:
    explicit PresetSaveDialog(std::filesystem::path folder) : folder_(std::move(folder)) {}

    void show(NativeWindow*, const SaveDialogOptions& options,
              std::function<void(std::optional<std::filesystem::path>)> done) override {
        nlohmann::json asked = {{"title", options.title.value_or("")},
                                {"defaultPath", options.default_path.value_or("")},
                                {"filters", nlohmann::json::array()}};
        for (const auto& [name, extensions] : options.filters) asked["filters"].push_back({name, extensions});
        std::ofstream(folder_.parent_path() / "save-dialog.log", std::ios::app) << asked.dump() << '\n';
        const std::filesystem::path suggested(options.default_path.value_or("export"));
        done(folder_ / suggested.filename());
    }

private:
    std::filesystem::path folder_;
};

// The system's platform with the test driver added to window `main`.
class TestPlatform final : public Platform {
public:
    explicit TestPlatform(std::unique_ptr<Platform> inner) : inner_(std::move(inner)) {
        if (const auto folder = env("TAVRIN_TEST_SAVE_DIR"); !folder.empty()) {
            inner_->services().save_dialog = std::make_unique<PresetSaveDialog>(folder);
        }
    }

    void init() override { inner_->init(); }

    std::unique_ptr<NativeWindow> create_window(const WindowSpec& spec, WindowHandlers handlers) override {
        WindowSpec driven = spec;
        if (const auto driver = env("TAVRIN_TEST_DRIVER"); !driver.empty()) {
            std::ifstream file(driver);
            std::ostringstream text;
            text << file.rdbuf();
            driven.init_script += "\n" + text.str();
        }
        handlers.on_scheme_request = [forward = std::move(handlers.on_scheme_request)](SchemeRequest request,
                                                                                       SchemeResponder respond) {
            if (request.uri.rfind("app://localhost/__test_report__", 0) != 0)
                return forward(std::move(request), respond);
            std::ofstream(env("TAVRIN_TEST_REPORT"), std::ios::app)
                << std::string(request.body.begin(), request.body.end()) << '\n';
            respond(SchemeResponse{200, "OK", {{"Content-Type", "text/plain"}}, {}});
        };
        return inner_->create_window(driven, std::move(handlers));
    }

    void run(std::function<void()> on_ready) override { inner_->run(std::move(on_ready)); }
    void quit() override { inner_->quit(); }
    void post(std::function<void()> work) override { inner_->post(std::move(work)); }
    std::optional<std::filesystem::path> user_directory(UserDirectory which) override {
        return inner_->user_directory(which);
    }
    std::vector<std::string> arguments() override { return inner_->arguments(); }
    std::string current_directory() override { return inner_->current_directory(); }
    SystemServices& services() override { return inner_->services(); }
    std::optional<std::string> write_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                                          const WriteOptions& options) override {
        return inner_->write_file(path, bytes, options);
    }
    void write_stdout(std::string_view text) override { inner_->write_stdout(text); }
    void write_stderr(std::string_view text) override { inner_->write_stderr(text); }
    [[noreturn]] void exit_process(int code) override {
        inner_->exit_process(code);
        std::_Exit(code);
    }

private:
    std::unique_ptr<Platform> inner_;
};

}  // namespace

int main() {
    tavrin::run_with({[] { return std::make_unique<TestPlatform>(make_platform()); }, &system_thread_launcher(),
                      tavrin::config::build_app_context});
}

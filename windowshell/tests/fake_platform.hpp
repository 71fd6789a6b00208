#pragma once
// A platform double: windows that record scripts, a loop that runs posted work, captured streams.
#include <deque>
#include <map>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tavrin/windowshell/platform.hpp"

namespace tavrin::test_support {

struct ProcessExit {
    int code;
};

class FakeWindow final : public shell::NativeWindow {
public:
    FakeWindow(shell::WindowSpec spec, shell::WindowHandlers handlers)
        : spec(std::move(spec)), handlers(std::move(handlers)) {}
    void evaluate_script(const std::string& script) override { scripts.push_back(script); }
    bool focus() override { ++focus_requests; return true; }
    void close() override {
        if (closed) return;
        closed = true;
        if (handlers.on_destroyed) handlers.on_destroyed();
    }
    std::string title() const override { return spec.settings.title; }

    shell::WindowSpec spec;
    shell::WindowHandlers handlers;
    std::vector<std::string> scripts;
    int focus_requests = 0;
    bool closed = false;
};

// Outlives the platform: a fatal exit may unwind past the platform's owner in a test.
struct PlatformRecord {
    std::string out;
    std::string err;
    std::size_t windows = 0;
};

class FakePlatform final : public shell::Platform {
public:
    void init() override {
        if (init_error) throw std::runtime_error(*init_error);
    }
    std::unique_ptr<shell::NativeWindow> create_window(const shell::WindowSpec& spec,
                                                       shell::WindowHandlers handlers) override {
        if (window_error) throw std::runtime_error(*window_error);
        auto window = std::make_unique<FakeWindow>(spec, std::move(handlers));
        windows.push_back(window.get());
        if (record) ++record->windows;
        return window;
    }
    void run(std::function<void()> on_ready) override {
        ran = true;
        on_ready();
        drain();
    }
    void quit() override { quit_requested = true; }
    void post(std::function<void()> work) override { posted.push_back(std::move(work)); }
    void drain() {
        while (!posted.empty()) {
            auto work = std::move(posted.front());
            posted.pop_front();
            work();
        }
    }
    std::optional<std::filesystem::path> user_directory(shell::UserDirectory which) override {
        if (which == shell::UserDirectory::Download) return downloads;
        return std::filesystem::path("/tmp/tavrin-fake-user");
    }
    std::vector<std::string> arguments() override { return argv; }
    std::string current_directory() override { return "/work"; }
    void spawn_self(const std::vector<std::string>& arguments) override { spawned.push_back(arguments); }
    void show_save_dialog(shell::NativeWindow*, const shell::SaveDialogOptions& options,
                          std::function<void(std::optional<std::filesystem::path>)> done) override {
        dialogs.push_back(options);
        done(dialog_answer);
    }
    void open_url(const std::string& url, std::function<void(std::optional<std::string>)> done) override {
        opened.push_back(url);
        done(open_error);
    }
    std::optional<std::string> write_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                                          const shell::WriteOptions& options) override {
        if (write_error) return write_error;
        auto& file = files[path];
        if (!options.append) file.clear();
        file.insert(file.end(), bytes.begin(), bytes.end());
        return std::nullopt;
    }
    void write_stdout(std::string_view text) override {
        out += text;
        if (record) record->out += text;
    }
    void write_stderr(std::string_view text) override {
        err += text;
        if (record) record->err += text;
    }
    [[noreturn]] void exit_process(int code) override { throw ProcessExit{code}; }

    std::optional<std::string> init_error;
    std::optional<std::string> window_error;
    std::vector<FakeWindow*> windows;
    std::deque<std::function<void()>> posted;
    std::vector<std::string> argv{"/opt/tavrin/tavrin-ai"};
    std::vector<std::vector<std::string>> spawned;
    std::filesystem::path downloads = "/tmp/tavrin-fake-user/Downloads";
    std::string out;
    std::string err;
    PlatformRecord* record = nullptr;
    std::vector<shell::SaveDialogOptions> dialogs;
    std::optional<std::filesystem::path> dialog_answer;
    std::vector<std::string> opened;
    std::optional<std::string> open_error;
    std::optional<std::string> write_error;
    std::map<std::filesystem::path, std::vector<std::uint8_t>> files;
    bool ran = false;
    bool quit_requested = false;
};

}  // namespace tavrin::test_support

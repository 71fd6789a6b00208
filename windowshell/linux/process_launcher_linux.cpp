// The running program's file and starting it again.
#include <spawn.h>
#include <unistd.h>

#include <cstring>

#include "linux_services.hpp"
#include "tavrin/windowshell/error.hpp"

// Finds the running program's path once, at construction, and starts programs as child processes
// with this process's environment. spawn takes its path from the caller, and returns without
// waiting for the child to end.
extern char** environ;

namespace tavrin::shell::linux_desktop {
namespace {

class PosixLauncher final : public ProcessLauncher {
public:
    // Read at start: once an update has replaced the file, /proc/self/exe names a deleted file.
    PosixLauncher() {
        std::error_code error;
        executable_ = std::filesystem::read_symlink("/proc/self/exe", error);
        // An empty path stands for unknown, which spawn refuses.
        if (error) executable_.clear();
    }

    std::filesystem::path executable() override { return executable_; }

    void spawn(const std::filesystem::path& program, const std::vector<std::string>& arguments) override {
        if (program.empty()) throw ShellError("failed to restart: the program's path is unknown");
        std::vector<std::string> argv{program.string()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        std::vector<char*> raw;
        // The pointers lead into argv's strings, so they are collected only once argv has stopped
        // growing.
        for (auto& a : argv) raw.push_back(a.data());
        raw.push_back(nullptr);
        pid_t pid = 0;
        const int rc = posix_spawn(&pid, program.c_str(), nullptr, nullptr, raw.data(), environ);
        // posix_spawn returns its error code directly, so errno is not consulted.
        if (rc != 0) throw ShellError(std::string("failed to restart: ") + std::strerror(rc));
    }

private:
    std::filesystem::path executable_;
};

}  // namespace

std::unique_ptr<ProcessLauncher> make_process_launcher() { return std::make_unique<PosixLauncher>(); }

}  // namespace tavrin::shell::linux_desktop

#pragma once
// A thread with a stack of a chosen size; the platform's thread API lies behind it.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace tavrin::shell {

class ThreadLauncher {
public:
    virtual ~ThreadLauncher() = default;
    // Runs `body` on a new named thread and waits for it; the system's error text when the thread
    // cannot be created.
    virtual std::optional<std::string> run_and_join(const std::string& name, std::size_t stack_size,
                                                    std::function<void()> body) = 0;
};

ThreadLauncher& system_thread_launcher();

}  // namespace tavrin::shell

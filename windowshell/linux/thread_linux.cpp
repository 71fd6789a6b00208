// Threads with a chosen stack size through POSIX threads.
#include <pthread.h>

#include <cstring>
#include <exception>

#include "tavrin/windowshell/thread.hpp"

namespace tavrin::shell {
namespace {

// Lives on the stack of run_and_join, and the new thread reads it by pointer. It stays valid
// because the caller joins before it returns.
struct ThreadStart {
    std::string name;
    std::function<void()> body;
};

void* thread_main(void* raw) {
    auto* start = static_cast<ThreadStart*>(raw);
    // Linux allows 15 bytes and a terminating zero for a thread name and refuses longer ones, so
    // the name is cut first.
    pthread_setname_np(pthread_self(), start->name.substr(0, 15).c_str());
    start->body();
    return nullptr;
}

class PosixThreadLauncher final : public ThreadLauncher {
public:
    std::optional<std::string> run_and_join(const std::string& name, std::size_t stack_size,
                                            std::function<void()> body) override {
        pthread_attr_t attributes;
        if (int rc = pthread_attr_init(&attributes); rc != 0) return describe(rc);
        // A size the system refuses, such as one below its minimum, is reported to the caller and
        // no thread is started.
        int rc = pthread_attr_setstacksize(&attributes, stack_size);
        ThreadStart start{name, std::move(body)};
        pthread_t thread{};
        if (rc == 0) rc = pthread_create(&thread, &attributes, &thread_main, &start);
        // Runs whether or not the thread was created; a running thread no longer needs the
        // attributes.
        pthread_attr_destroy(&attributes);
        if (rc != 0) return describe(rc);
        pthread_join(thread, nullptr);
        return std::nullopt;
    }

private:
    // The pthread functions return their error code and do not set errno, so the code is passed
    // in.
    static std::string describe(int code) {
        return std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")";
    }
};

}  // namespace

ThreadLauncher& system_thread_launcher() {
    static PosixThreadLauncher launcher;
    return launcher;
}

}  // namespace tavrin::shell

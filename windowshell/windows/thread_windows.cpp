// Threads with a chosen stack size: CreateThread reserves exactly that much (std::thread cannot).
#include <exception>

#include "tavrin/windowshell/thread.hpp"
#include "windows_services.hpp"

namespace tavrin::shell {
namespace {

// Carries the name and the body from the caller to the new thread. The launcher keeps this record
// on its own stack and waits without limit for the thread, so the raw pointer stays valid
// throughout.
struct ThreadStart {
    std::wstring name;
    std::function<void()> body;
};

DWORD WINAPI thread_main(void* raw) {
    auto* start = static_cast<ThreadStart*>(raw);
    // SetThreadDescription exists from Windows 10 1607 on; older systems keep the thread unnamed.
    using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
    // Looked up at run time, because a direct import would keep the program from loading where the
    // function does not exist.
    if (HMODULE kernel = GetModuleHandleW(L"kernel32.dll")) {
        if (auto set = reinterpret_cast<SetDescription>(
                reinterpret_cast<void*>(GetProcAddress(kernel, "SetThreadDescription")))) {
            set(GetCurrentThread(), start->name.c_str());
        }
    }
    start->body();
    return 0;
}

class Win32ThreadLauncher final : public ThreadLauncher {
public:
    std::optional<std::string> run_and_join(const std::string& name, std::size_t stack_size,
                                            std::function<void()> body) override {
        ThreadStart start{windows_desktop::widen(name), std::move(body)};
        // Without the reservation flag the size would set the memory committed at the start, not
        // the address space reserved for the stack.
        HANDLE thread =
            CreateThread(nullptr, stack_size, &thread_main, &start, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
        if (!thread) return windows_desktop::describe_error(GetLastError());
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
        return std::nullopt;
    }
};

}  // namespace

ThreadLauncher& system_thread_launcher() {
    static Win32ThreadLauncher launcher;
    return launcher;
}

}  // namespace tavrin::shell

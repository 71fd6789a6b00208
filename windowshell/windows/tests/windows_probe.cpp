// The Windows host under Wine, without a web view. TAVRIN_PROBE selects what it does:
//   (unset)        the real host start-up (`run_with`) whose window `main` is a stand-in page: it
//                  listens for "deep-link://new-url" like the web application and prints every
//                  event it receives ("EVENT <script>"); after TAVRIN_PROBE_HANDOVERS hand-overs it
//                  closes, and TAVRIN_PROBE_READY names a file written once it listens.
//   send           sends WM_COPYDATA to the running instance: <dwData> <hex bytes | big>
//   run-key        on | off | query, through the login-start service
//   open-url       <url>, through the URL opener
//   lock-key       makes HKCU\<path> refuse new values and subkeys: <path>; unlock-key undoes it
//   streams        writes to both standard streams, then creates <file>; "none" after the file:
//                  without any standard handles
//   resources      reads the version block, icon group, manifest and marker section of <exe>
//   restart        starts this program again with the given arguments (as "mark")
//   install        hands its own bytes to the update installer (started as "mark")
//   mark           writes its path and arguments to TAVRIN_PROBE_MARK
#include <windows.h>
#include <aclapi.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "lib/lib.hpp"
#include "tavrin/config/app_context.hpp"
#include "tavrin/windowshell/platform.hpp"
#include "tavrin/windowshell/thread.hpp"
#include "webview2_window.hpp"
#include "windows_services.hpp"

namespace {

using namespace tavrin;
using namespace tavrin::shell;
namespace wd = tavrin::shell::windows_desktop;

std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

void say(const std::string& text) {
    std::fputs((text + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// Window `main` without a web view: the page is played by this object.
class StandInWindow final : public NativeWindow {
public:
    StandInWindow(Platform& platform, WindowHandlers handlers, int close_after)
        : platform_(platform), handlers_(std::move(handlers)), close_after_(close_after) {
        // Like the page's bridge: listen for the deep-link event once the loop runs.
        platform_.post([this] { listen(); });
    }
    void evaluate_script(const std::string& script) override { say("EVENT " + script); }
    bool focus() override {
        if (++focuses_ == close_after_) platform_.post([this] { close(); });
        return true;
    }
    void close() override {
        if (closed_) return;
        closed_ = true;
        if (handlers_.on_destroyed) handlers_.on_destroyed();
    }
    std::string title() const override { return "Tavrin AI"; }

private:
    void listen() {
        SchemeRequest request;
        request.method = "POST";
        request.uri = "app://localhost/__tavrin_ipc__/plugin%3Aevent%7Clisten";
        request.page_uri = "app://localhost/";
        request.headers = {{"content-type", "application/json"}, {std::string(kIpcHeader), "1"}};
        const std::string body = R"({"event":"deep-link://new-url","target":{"kind":"Any"},"handler":7})";
        request.body.assign(body.begin(), body.end());
        handlers_.on_scheme_request(std::move(request), [](SchemeResponse response) {
            say("LISTEN " + std::to_string(response.status));
            if (const auto ready = env("TAVRIN_PROBE_READY"); !ready.empty()) std::ofstream(ready) << "ready\n";
        });
    }

    Platform& platform_;
    WindowHandlers handlers_;
    int close_after_;
    int focuses_ = 0;
    bool closed_ = false;
};

[[noreturn]] void run_host() {
    const int close_after = std::atoi(env("TAVRIN_PROBE_HANDOVERS").c_str());
    HostParts parts;
    parts.make_platform = [close_after] {
        auto holder = std::make_shared<Platform*>(nullptr);
        auto platform = wd::make_win32_platform([holder, close_after](const WindowSpec&, WindowHandlers handlers) {
            return std::unique_ptr<NativeWindow>(new StandInWindow(**holder, std::move(handlers), close_after));
        });
        *holder = platform.get();
        return platform;
    };
    parts.threads = &system_thread_launcher();
    parts.build_context = config::build_app_context;
    run_with(std::move(parts));
}

std::vector<std::uint8_t> from_hex(const std::string& hex) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

int send(const std::vector<std::string>& args) {
    if (args.size() < 4) return 2;
    std::vector<std::uint8_t> payload;
    if (args[3] == "big") {
        // One argument of 1 MiB, NUL-terminated.
        const std::string text = "C:\\|" + std::string(1024 * 1024, 'a');
        payload.assign(text.begin(), text.end());
        payload.push_back(0);
    } else {
        payload = from_hex(args[3]);
    }
    HWND window = FindWindowW(L"com.tavrin.ai-sic", L"com.tavrin.ai-siw");
    if (!window) {
        say("FAIL: no hand-over window");
        return 1;
    }
    COPYDATASTRUCT message{};
    message.dwData = static_cast<ULONG_PTR>(std::stoul(args[2]));
    message.cbData = static_cast<DWORD>(payload.size());
    message.lpData = payload.data();
    const LRESULT answer = SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&message));
    say("ANSWER " + std::to_string(answer));
    return answer == TRUE ? 0 : 1;
}

int run_key(const std::vector<std::string>& args) {
    auto item = wd::make_login_item();
    const LaunchEntry entry{"com.tavrin.ai", "Tavrin AI", wd::make_process_launcher()->executable(), {}};
    const std::string what = args.size() > 2 ? args[2] : "";
    try {
        if (what == "on") item->enable(entry);
        else if (what == "off") item->disable(entry);
        else if (what == "query") say(item->is_enabled(entry) ? "enabled" : "disabled");
        else return 2;
    } catch (const std::exception& error) {
        say(std::string("FAIL: ") + error.what());
        return 1;
    }
    return 0;
}

int open_url(const std::vector<std::string>& args) {
    if (args.size() < 3) return 2;
    int status = 1;
    wd::make_url_opener()->open_url(args[2], [&status](std::optional<std::string> error) {
        say(error ? "FAIL: " + *error : "opened");
        status = error ? 1 : 0;
    });
    return status;
}

// Locked: everyone may read, change the rules and delete, but not set values or create subkeys.
int lock_key(const std::vector<std::string>& args, bool locked) {
    if (args.size() < 3) return 2;
    HKEY raw = nullptr;
    const LSTATUS opened = RegCreateKeyExW(HKEY_CURRENT_USER, wd::widen(args[2]).c_str(), 0, nullptr, 0,
                                           READ_CONTROL | WRITE_DAC, nullptr, &raw, nullptr);
    if (opened != ERROR_SUCCESS) {
        say("FAIL: " + wd::describe_error(static_cast<DWORD>(opened)));
        return 1;
    }
    const wd::RegistryKey key(raw);
    EXPLICIT_ACCESSW access{};
    access.grfAccessPermissions = locked ? (KEY_READ | WRITE_DAC | DELETE) : KEY_ALL_ACCESS;
    access.grfAccessMode = SET_ACCESS;
    access.grfInheritance = SUB_CONTAINERS_AND_OBJECTS_INHERIT;
    access.Trustee.TrusteeForm = TRUSTEE_IS_NAME;
    access.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
    wchar_t everyone[] = L"EVERYONE";
    access.Trustee.ptstrName = everyone;
    PACL acl = nullptr;
    if (SetEntriesInAclW(1, &access, nullptr, &acl) != ERROR_SUCCESS) return 1;
    const DWORD result =
        SetSecurityInfo(key.get(), SE_REGISTRY_KEY, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                        nullptr, nullptr, acl, nullptr);
    LocalFree(acl);
    say(result == ERROR_SUCCESS ? (locked ? "locked" : "unlocked") : "FAIL: " + wd::describe_error(result));
    return result == ERROR_SUCCESS ? 0 : 1;
}

int streams(const std::vector<std::string>& args) {
    if (args.size() < 3) return 2;
    auto platform = wd::make_win32_platform(nullptr);
    // As the system hands them to a program started from the desktop: no handles at all.
    if (args.size() > 3 && args[3] == "none") {
        SetStdHandle(STD_OUTPUT_HANDLE, nullptr);
        SetStdHandle(STD_ERROR_HANDLE, INVALID_HANDLE_VALUE);
    }
    for (int i = 0; i < 100; ++i) {
        platform->write_stdout("a line for a missing standard output\n");
        platform->write_stderr("a line for a missing standard error\n");
    }
    std::ofstream(args[2]) << "went on\n";
    return 0;
}

// A started program's record: its path and arguments, one a line.
int mark(const std::vector<std::string>& args) {
    std::ofstream out(std::filesystem::path(wd::widen(env("TAVRIN_PROBE_MARK"))), std::ios::binary);
    out << wd::narrow(wd::module_path().value_or(L"?")) << "\n";
    for (std::size_t i = 2; i < args.size(); ++i) out << args[i] << "\n";
    return 0;
}

// The restart's start of the program: the same file with the given arguments.
int restart(const std::vector<std::string>& args) {
    SetEnvironmentVariableW(L"TAVRIN_PROBE", L"mark");
    auto launcher = wd::make_process_launcher();
    try {
        launcher->spawn(launcher->executable(), std::vector<std::string>(args.begin() + 2, args.end()));
    } catch (const std::exception& error) {
        say(std::string("FAIL: ") + error.what());
        return 1;
    }
    return 0;
}

// An update installation: this program's own bytes stand for the installer; the process ends
// inside install() with 0 once the installer runs.
int install() {
    SetEnvironmentVariableW(L"TAVRIN_PROBE", L"mark");
    std::ifstream in(std::filesystem::path(*wd::module_path()), std::ios::binary);
    const std::vector<std::uint8_t> package((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    try {
        wd::make_update_installer()->install(package, {});
    } catch (const std::exception& error) {
        say(std::string("FAIL: ") + error.what());
        return 1;
    }
    say("FAIL: the process went on after starting the installer");
    return 1;
}

}  // namespace

int resources(const std::vector<std::string>& args);

int main() {
    std::vector<std::string> args;
    {
        int count = 0;
        LPWSTR* list = CommandLineToArgvW(GetCommandLineW(), &count);
        for (int i = 0; i < count; ++i) args.push_back(wd::narrow(list[i]));
        LocalFree(list);
    }
    const std::string mode = env("TAVRIN_PROBE");
    if (mode.empty()) run_host();
    args.insert(args.begin() + 1, mode);
    if (mode == "send") return send(args);
    if (mode == "run-key") return run_key(args);
    if (mode == "open-url") return open_url(args);
    if (mode == "lock-key") return lock_key(args, true);
    if (mode == "unlock-key") return lock_key(args, false);
    if (mode == "streams") return streams(args);
    if (mode == "resources") return resources(args);
    if (mode == "mark") return mark(args);
    if (mode == "restart") return restart(args);
    if (mode == "install") return install();
    say("FAIL: unknown mode " + mode);
    return 2;
}

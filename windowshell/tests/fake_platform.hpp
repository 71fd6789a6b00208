/*
 * Stands in for the desktop so that application code can run in memory and be inspected
 * afterwards. A test sets fields on the platform double to choose answers and failures, runs the
 * code, and reads back what the same object recorded. The service doubles hold a reference to that
 * platform and keep no state of their own. Posted work waits in a queue until the loop or the test
 * drains it, while dialogs and URL opening answer at once.
 */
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

// Thrown in place of ending the process, so a test can catch it and check the exit code.
struct ProcessExit {
    int code;
};

class FakeWindow final : public shell::NativeWindow {
public:
    FakeWindow(shell::WindowSpec spec, shell::WindowHandlers handlers)
        : spec(std::move(spec)), handlers(std::move(handlers)) {}
    void evaluate_script(const std::string& script) override { scripts.push_back(script); }
    bool focus() override {
        ++focus_requests;
        return true;
    }
    void close() override {
        // The flag is set before the handler runs, so a second close, even one made from inside
        // on_destroyed, returns here and the handler runs at most once.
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

class FakePlatform;

// The desktop services of the double; each records into and answers from FakePlatform's fields.
struct FakeServices {
    // Only declared here: the service doubles read the platform's fields, so the definition has to
    // wait until FakePlatform is complete.
    static shell::SystemServices make(FakePlatform& platform);
};

// A canned answer for one URL. The announced length is independent of the body, so a test can make
// the two disagree, and an error is reported only after the whole body has been delivered.
struct HttpReply {
    int status = 200;
    std::string body;
    std::optional<std::uint64_t> content_length;  // announced; absent: none announced
    std::optional<std::string> error;             // after the body: a cut connection
};

class FakePlatform final : public shell::Platform {
public:
    // The platform hands itself out while still under construction. That works because services_
    // is declared last, so the other fields already exist, and the doubles merely store the
    // reference.
    FakePlatform() : services_(FakeServices::make(*this)) {}
    void init() override {
        if (init_error) throw std::runtime_error(*init_error);
    }
    std::unique_ptr<shell::NativeWindow> create_window(const shell::WindowSpec& spec,
                                                       shell::WindowHandlers handlers) override {
        if (window_error) throw std::runtime_error(*window_error);
        auto window = std::make_unique<FakeWindow>(spec, std::move(handlers));
        // The caller owns the window; this is a plain pointer to look at it, and it dangles once
        // the caller destroys the window. The count in the record stays readable after that.
        windows.push_back(window.get());
        if (record) ++record->windows;
        return window;
    }
    // Unlike a real loop this returns as soon as the queue is empty. A quit request is only noted
    // and does not stop work that is still queued.
    void run(std::function<void()> on_ready) override {
        ran = true;
        on_ready();
        drain();
    }
    void quit() override { quit_requested = true; }
    void post(std::function<void()> work) override { posted.push_back(std::move(work)); }
    void drain() {
        while (!posted.empty()) {
            // The work is moved out and removed before it runs because it may post more. Whatever
            // it adds goes to the back and runs in this same drain, so work that keeps reposting
            // itself would not end.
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
    shell::SystemServices& services() override { return services_; }
    std::optional<std::string> write_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                                          const shell::WriteOptions& options) override {
        // A set error is returned before the map is touched, so a failed write creates no file and
        // leaves existing content alone.
        if (write_error) return write_error;
        auto& file = files[path];
        if (!options.append) file.clear();
        file.insert(file.end(), bytes.begin(), bytes.end());
        return std::nullopt;
    }
    // An open file is the same in-memory file, written from its position (or at the end).
    class FakeOpenFile final : public shell::OpenFile {
    public:
        FakeOpenFile(std::vector<std::uint8_t>& file, bool append, int& open_count)
            : file_(file), append_(append), open_count_(open_count) {
            ++open_count_;
        }
        ~FakeOpenFile() override { --open_count_; }
        std::optional<std::string> write(std::span<const std::uint8_t> bytes) override {
            // Append mode moves to the current end before each write, even if the file has grown
            // through another handle.
            if (append_) position_ = file_.size();
            // Grows the file only as far as needed. With 5 bytes present, writing 3 at position 0
            // replaces the first three and leaves the size at 5; writing 4 more at position 3
            // extends it to 7.
            if (file_.size() < position_ + bytes.size()) file_.resize(position_ + bytes.size());
            std::copy(bytes.begin(), bytes.end(), file_.begin() + static_cast<std::ptrdiff_t>(position_));
            position_ += bytes.size();
            return std::nullopt;
        }
        std::optional<std::string> truncate(std::uint64_t length) override {
            // The position stays where it was. After writing 5 bytes and truncating to 0, a
            // further write without append mode starts at 5, and the gap before it is filled with
            // zeros.
            file_.resize(length);
            return std::nullopt;
        }

    private:
        // Refers to the vector stored in the platform's map. Adding other files does not move it,
        // but erasing this entry while the handle is open would leave the reference dangling.
        std::vector<std::uint8_t>& file_;
        bool append_;
        int& open_count_;
        std::size_t position_ = 0;
    };
    std::unique_ptr<shell::OpenFile> open_file(const std::filesystem::path& path, const shell::OpenOptions& options,
                                               std::string& error) override {
        // Recorded before the checks, so attempts that fail are listed too.
        handles_opened.push_back(options);
        const bool exists = files.contains(path);
        // Mirrors the usual file rules: a missing file needs create or create_new, and create_new
        // refuses one that exists. On failure the error text is set and null is returned, with no
        // entry added to the map.
        if (!exists && !options.create && !options.create_new) {
            error = "No such file or directory";
            return nullptr;
        }
        if (exists && options.create_new) {
            error = "File exists";
            return nullptr;
        }
        auto& file = files[path];
        if (options.truncate) file.clear();
        return std::make_unique<FakeOpenFile>(file, options.append, open_files);
    }
    void write_stdout(std::string_view text) override {
        out += text;
        if (record) record->out += text;
    }
    void write_stderr(std::string_view text) override {
        err += text;
        if (record) record->err += text;
    }
    // Throwing satisfies the noreturn promise, since control does not come back to the caller.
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
    // Optional and not owned. When set, output and window counts are written both here and to the
    // record, which must outlive its use.
    PlatformRecord* record = nullptr;
    std::vector<shell::SaveDialogOptions> dialogs;
    // Left empty, the dialog reports that no path was chosen.
    std::optional<std::filesystem::path> dialog_answer;
    std::vector<std::string> opened;
    std::optional<std::string> open_error;
    std::optional<std::string> write_error;
    std::map<std::filesystem::path, std::vector<std::uint8_t>> files;
    std::vector<shell::OpenOptions> handles_opened;
    // Goes up when a handle is created and down when it is destroyed, so zero at the end of a test
    // shows that no handle was left open.
    int open_files = 0;
    bool ran = false;
    bool quit_requested = false;

    // Single instance: whether another instance holds the name, whether it answers a hand-over.
    bool another_instance = false;
    bool hand_over_answered = true;
    std::vector<std::string> handed_over;
    std::function<void(std::string)> hand_over_listener;
    bool instance_released = false;
    // URL schemes, login start, updates.
    std::vector<std::pair<std::string, shell::LaunchEntry>> registered_schemes;
    std::optional<std::string> scheme_error;
    std::optional<shell::LaunchEntry> login_entry;
    std::filesystem::path executable = "/opt/tavrin/tavrin-ai";
    // Looked up by the exact URL string; a URL without an entry behaves like a refused connection.
    std::map<std::string, HttpReply> http;
    std::vector<std::string> fetched;
    std::vector<std::vector<std::uint8_t>> installed;
    std::optional<std::string> install_error;
    std::vector<std::filesystem::path> revealed;

private:
    shell::SystemServices services_;
};

namespace fake_services {

class InstanceLock final : public shell::InstanceLock {
public:
    explicit InstanceLock(FakePlatform& p) : p_(p) {}
    // The answer depends on the flag alone, so the name is ignored and claiming twice gives the
    // same result.
    Claim claim(const std::string&) override { return p_.another_instance ? Claim::Running : Claim::First; }
    void listen(std::function<void(std::string)> on) override { p_.hand_over_listener = std::move(on); }
    bool hand_over(std::string_view data) override {
        // The data is recorded whether or not the other instance is set to answer, so a test can
        // check what was offered in the failing case too.
        p_.handed_over.emplace_back(data);
        return p_.hand_over_answered;
    }
    void release() override { p_.instance_released = true; }

private:
    FakePlatform& p_;
};

class Schemes final : public shell::SchemeRegistrar {
public:
    explicit Schemes(FakePlatform& p) : p_(p) {}
    void register_scheme(const std::string& scheme, const shell::LaunchEntry& entry) override {
        if (p_.scheme_error) throw std::runtime_error(*p_.scheme_error);
        p_.registered_schemes.emplace_back(scheme, entry);
    }

private:
    FakePlatform& p_;
};

class LoginItem final : public shell::LoginItem {
public:
    explicit LoginItem(FakePlatform& p) : p_(p) {}
    // Enabled means that an entry is stored; the entry asked about is not compared with it.
    bool is_enabled(const shell::LaunchEntry&) override { return p_.login_entry.has_value(); }
    void enable(const shell::LaunchEntry& entry) override { p_.login_entry = entry; }
    void disable(const shell::LaunchEntry&) override { p_.login_entry.reset(); }

private:
    FakePlatform& p_;
};

class Opener final : public shell::UrlOpener {
public:
    explicit Opener(FakePlatform& p) : p_(p) {}
    void open_url(const std::string& url, std::function<void(std::optional<std::string>)> done) override {
        p_.opened.push_back(url);
        // Calls back before returning, with the error if a test set one and an empty optional
        // otherwise. The URL is recorded in both cases.
        done(p_.open_error);
    }
    void reveal(const std::filesystem::path& path, std::function<void(std::optional<std::string>)> done) override {
        p_.revealed.push_back(path);
        done(std::nullopt);
    }

private:
    FakePlatform& p_;
};

class Dialog final : public shell::SaveDialog {
public:
    explicit Dialog(FakePlatform& p) : p_(p) {}
    void show(shell::NativeWindow*, const shell::SaveDialogOptions& options,
              std::function<void(std::optional<std::filesystem::path>)> done) override {
        p_.dialogs.push_back(options);
        done(p_.dialog_answer);
    }

private:
    FakePlatform& p_;
};

class Launcher final : public shell::ProcessLauncher {
public:
    explicit Launcher(FakePlatform& p) : p_(p) {}
    std::filesystem::path executable() override { return p_.executable; }
    // Keeps the arguments only; the program path is not recorded.
    void spawn(const std::filesystem::path&, const std::vector<std::string>& arguments) override {
        p_.spawned.push_back(arguments);
    }

private:
    FakePlatform& p_;
};

// Answers from FakePlatform::http in pieces of at most 4 bytes, as the loop runs.
class Http final : public shell::HttpClient {
public:
    explicit Http(FakePlatform& p) : p_(p) {}
    void get(const std::string& url, shell::HttpHandlers handlers) override {
        p_.fetched.push_back(url);
        const auto found = p_.http.find(url);
        if (found == p_.http.end()) {
            // Even a failure is posted and not reported from inside get, so the caller sees no
            // callback until the queue is drained.
            p_.post([handlers] { handlers.on_done("Could not connect: Connection refused"); });
            return;
        }
        // Copied so that the posted work answers with the reply as it stood at the time of the
        // request, even if the map changes before the loop runs.
        const HttpReply reply = found->second;
        p_.post([handlers, reply] {
            handlers.on_response(reply.status, reply.content_length);
            // A body of 10 bytes arrives as 4, 4 and 2, and an empty one yields no piece. The
            // whole reply is delivered within a single posted item, so no other posted work runs
            // between the pieces.
            for (std::size_t at = 0; at < reply.body.size(); at += 4) {
                const std::string piece = reply.body.substr(at, 4);
                // A false return from the receiver stops the transfer. The early return keeps
                // on_done to one call, with "cancelled" in place of the prepared result.
                if (!handlers.on_piece({reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size()})) {
                    handlers.on_done("cancelled");
                    return;
                }
            }
            handlers.on_done(reply.error);
        });
    }

private:
    FakePlatform& p_;
};

class Installer final : public shell::UpdateInstaller {
public:
    explicit Installer(FakePlatform& p) : p_(p) {}
    std::string target() override { return "linux-x86_64"; }
    void install(std::span<const std::uint8_t> package, const std::filesystem::path&) override {
        // Failure is signalled by an exception, and nothing is added to the list of installed
        // packages.
        if (p_.install_error) throw std::runtime_error(*p_.install_error);
        p_.installed.emplace_back(package.begin(), package.end());
    }

private:
    FakePlatform& p_;
};

}  // namespace fake_services

// Must be inline because it is defined in a header outside its class; otherwise including it in
// several sources would define it more than once.
inline shell::SystemServices FakeServices::make(FakePlatform& platform) {
    shell::SystemServices services;
    services.instance_lock = std::make_unique<fake_services::InstanceLock>(platform);
    services.schemes = std::make_unique<fake_services::Schemes>(platform);
    services.login_item = std::make_unique<fake_services::LoginItem>(platform);
    services.url_opener = std::make_unique<fake_services::Opener>(platform);
    services.save_dialog = std::make_unique<fake_services::Dialog>(platform);
    services.launcher = std::make_unique<fake_services::Launcher>(platform);
    services.http = std::make_unique<fake_services::Http>(platform);
    services.installer = std::make_unique<fake_services::Installer>(platform);
    return services;
}

}  // namespace tavrin::test_support

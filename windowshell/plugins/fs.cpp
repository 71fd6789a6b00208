// "fs": writes files the page hands over as raw bytes, inside the file scope only, by path or
// through a handle the page opened there.
#include <charconv>

#include "tavrin/config/text.hpp"
#include "tavrin/windowshell/app.hpp"
#include "tavrin/windowshell/error.hpp"
#include "tavrin/windowshell/plugins.hpp"

namespace tavrin::shell {
namespace {

// The body carries the file's bytes, so the path comes percent-encoded in a header:
// "/tmp/a%20b.txt" means "/tmp/a b.txt".
std::string path_header(const InvokeRequest& request) {
    const auto found = request.headers.find("path");
    if (found == request.headers.end() || found->second.empty()) throw ShellError("missing header path");
    const std::string decoded = config::percent_decode_lossy(found->second);
    // These bytes are the UTF-8 form of U+FFFD, which lossy decoding puts in place of invalid
    // input. Refusing it avoids writing under a name the page did not send; a path that really
    // contains the character is refused too.
    if (decoded.find("\xEF\xBF\xBD") != std::string::npos) throw ShellError("invalid header path");
    return decoded;
}

// Reads the optional JSON header. A missing, empty or null header gives the default options.
WriteOptions write_options(const InvokeRequest& request) {
    WriteOptions options;
    const auto found = request.headers.find("options");
    if (found == request.headers.end() || found->second.empty()) return options;
    // Exceptions are switched off here, so bad JSON comes back as a discarded value and is
    // reported as a ShellError below.
    const auto json = nlohmann::json::parse(config::percent_decode_lossy(found->second), nullptr, false);
    if (json.is_discarded() || !(json.is_object() || json.is_null())) throw ShellError("invalid header options");
    if (json.is_null()) return options;
    if (json.contains("baseDir") && !json.at("baseDir").is_null()) {
        // Refused, not ignored: without its base folder the path would point somewhere else.
        throw ShellError("options.baseDir is not supported by this host; pass an absolute path");
    }
    options.append = optional_arg<bool>(json, "append", false);
    // Unless the page says otherwise, a missing file is created.
    options.create = optional_arg<bool>(json, "create", true);
    options.create_new = optional_arg<bool>(json, "createNew", false);
    // Permission bits only: no set-user-id, set-group-id or sticky bit from the page.
    if (json.contains("mode") && !json.at("mode").is_null())
        options.mode = required_arg<unsigned>(json, "mode") & 0777u;
    return options;
}

// A path argument of a JSON call, checked against the file scope; the normalised path to act on.
std::filesystem::path scoped_path(App& app, const InvokeRequest& request, const char* key) {
    const auto& args = request.args();
    const auto options = args.find("options");
    if (options != args.end() && options->is_object() && options->contains("baseDir") &&
        !options->at("baseDir").is_null()) {
        throw ShellError("options.baseDir is not supported by this host; pass an absolute path");
    }
    const auto path = required_arg<std::string>(args, key);
    // Throws when the path is outside the scope. Callers must use the returned path, since that is
    // the one the check was made for, not the raw argument.
    const auto check = file_access(app).check(app, request.global_scope, path);
    if (!check.allowed) throw ShellError(check.error);
    return check.resolved;
}

// A flag from the "options" object. It is false when the object or the key is missing.
bool option(const InvokeRequest& request, const char* key) {
    const auto options = request.args().find("options");
    if (options == request.args().end() || !options->is_object()) return false;
    return optional_arg<bool>(*options, key, false);
}

void throw_on(const std::error_code& error, const std::string& what) {
    if (error) throw ShellError("failed to " + what + ": " + error.message());
}

// The path-based commands.
bool run_path_command(App& app, const InvokeRequest& request) {
    namespace fs = std::filesystem;
    // The error_code overloads are used throughout, so that throw_on can report a failure as a
    // ShellError that names the path.
    std::error_code error;
    const std::string& command = request.command;
    if (command == "mkdir") {
        const auto path = scoped_path(app, request, "path");
        // An existing folder is not an error in either form. Without "recursive" the parent must
        // exist already.
        if (option(request, "recursive")) fs::create_directories(path, error);
        else fs::create_directory(path, error);
        throw_on(error, "create the folder " + path.string());
    } else if (command == "remove") {
        const auto path = scoped_path(app, request, "path");
        // remove reports a missing path by returning false without an error, so one is made up for
        // it. remove_all stays silent, so a recursive removal of a missing path succeeds.
        if (option(request, "recursive")) fs::remove_all(path, error);
        else if (!fs::remove(path, error) && !error) error = std::make_error_code(std::errc::no_such_file_or_directory);
        throw_on(error, "remove " + path.string());
    } else if (command == "rename") {
        // Both ends must be in the scope, and both are checked before anything is moved.
        const auto from = scoped_path(app, request, "oldPath");
        const auto to = scoped_path(app, request, "newPath");
        fs::rename(from, to, error);
        throw_on(error, "rename " + from.string() + " to " + to.string());
    } else if (command == "copy_file") {
        const auto from = scoped_path(app, request, "fromPath");
        const auto to = scoped_path(app, request, "toPath");
        // An existing target is replaced without asking.
        fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
        throw_on(error, "copy " + from.string() + " to " + to.string());
    } else if (command == "truncate") {
        const auto path = scoped_path(app, request, "path");
        // Without "len" the file is emptied. A length above the present size extends the file with
        // zeros.
        fs::resize_file(path, optional_arg<std::uint64_t>(request.args(), "len", 0), error);
        throw_on(error, "truncate " + path.string());
    } else {
        // Not a path command: nothing has been done, and invoke goes on to the handle commands.
        return false;
    }
    return true;
}

// Wraps an open file so that the app's resource table can own it; destroying the entry destroys
// the OpenFile.
struct FileHandle final : Resource {
    explicit FileHandle(std::unique_ptr<OpenFile> opened) : file(std::move(opened)) {}
    std::unique_ptr<OpenFile> file;
};

// Looks the handle up by number and by type. The reference is good only while the resource stays
// in the table, so it should not be kept beyond the call.
OpenFile& handle(App& app, std::uint32_t rid) {
    auto* found = resources(app).find<FileHandle>(rid);
    if (!found) throw ShellError("no open file with the handle " + std::to_string(rid));
    return *found->file;
}

// "write" carries the bytes as the body and the handle in the "rid" header.
std::uint32_t rid_header(const InvokeRequest& request) {
    const auto found = request.headers.find("rid");
    if (found == request.headers.end()) throw ShellError("missing header rid");
    std::uint32_t rid = 0;
    const auto& text = found->second;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), rid);
    // The whole text must be one number: "12" passes, while "", "-1", "12x" and 4294967296, which
    // does not fit 32 bits, are refused.
    if (error != std::errc{} || end != text.data() + text.size()) throw ShellError("invalid header rid");
    return rid;
}

// The file-handle commands: open and create hand out a handle to a file within the scope; write
// and ftruncate act on it; "plugin:resources|close" closes it.
bool run_handle_command(App& app, const InvokeRequest& request, const Responder& respond) {
    const std::string& command = request.command;
    if (command == "open" || command == "create") {
        const auto path = scoped_path(app, request, "path");
        OpenOptions options;
        if (command == "create") {
            // "create" empties a file that already exists. It ignores the open flags in the call's
            // options.
            options.write = options.create = options.truncate = true;
        } else {
            options.read = option(request, "read");
            options.write = option(request, "write");
            options.append = option(request, "append");
            options.truncate = option(request, "truncate");
            options.create = option(request, "create");
            options.create_new = option(request, "createNew");
            const auto given = request.args().find("options");
            if (given != request.args().end() && given->is_object() && given->contains("mode") &&
                !given->at("mode").is_null()) {
                // Keeps the nine permission bits: 2541 (octal 4755) becomes 493 (octal 755),
                // without the set-user-id bit.
                options.mode = required_arg<unsigned>(*given, "mode") & 0777u;
            }
            // Without any of them a file opens to be read, as the page's library has it.
            if (!options.read && !options.write && !options.append) options.read = true;
        }
        std::string error;
        auto file = app.platform().open_file(path, options, error);
        if (!file) throw ShellError("failed to open file at path: " + path.string() + " with error: " + error);
        // The number answered here is the "rid" that later calls send. The scope was checked for
        // the opening only; write and ftruncate go by the handle and do not check again.
        respond.resolve(resources(app).add(std::make_unique<FileHandle>(std::move(file))));
    } else if (command == "write") {
        const Bytes* bytes = request.bytes();
        if (!bytes) throw ShellError("the bytes to write must be sent as the request body");
        // The returned value is an error message, so having one means failure. An unknown handle
        // throws before anything is written.
        if (const auto error = handle(app, rid_header(request)).write(*bytes)) {
            throw ShellError("failed to write: " + *error);
        }
        // The page gets the number of bytes it sent.
        respond.resolve(bytes->size());
    } else if (command == "ftruncate") {
        const auto rid = required_arg<std::uint32_t>(request.args(), "rid");
        // "len" defaults to 0, as in the path-based "truncate".
        if (const auto error = handle(app, rid).truncate(optional_arg<std::uint64_t>(request.args(), "len", 0))) {
            throw ShellError("failed to truncate: " + *error);
        }
        respond.resolve(nullptr);
    } else {
        return false;
    }
    return true;
}

class FsPlugin final : public Plugin {
public:
    std::string name() const override { return "fs"; }
    void setup(App& app, const nlohmann::json&) override { file_access(app); }

    // Tries the path commands, then the handle commands, then the two whole-file writes. Path
    // commands are answered here with null, whereas run_handle_command sends its own answer
    // because its results differ.
    Handled invoke(App& app, const InvokeRequest& request, const Responder& respond) override {
        if (run_path_command(app, request)) {
            respond.resolve(nullptr);
            return Handled::Yes;
        }
        if (run_handle_command(app, request, respond)) return Handled::Yes;
        // Both names share one path below, as the content arrives as raw bytes in either case.
        if (request.command != "write_file" && request.command != "write_text_file") return Handled::NoSuchCommand;
        const Bytes* bytes = request.bytes();
        if (!bytes) throw ShellError("the file's content must be sent as the request body");
        const std::string path = path_header(request);
        const WriteOptions options = write_options(request);
        // Body, headers and scope are all checked before the write, so a refused request leaves
        // the file as it was.
        const auto check = file_access(app).check(app, request.global_scope, path);
        if (!check.allowed) throw ShellError(check.error);
        // Writes to the path that was checked; the error message shows the path as the page sent
        // it.
        if (const auto error = app.platform().write_file(check.resolved, *bytes, options)) {
            throw ShellError("failed to write file at path: " + path + " with error: " + *error);
        }
        respond.resolve(nullptr);
        return Handled::Yes;
    }
};

}  // namespace

std::unique_ptr<Plugin> make_fs_plugin() { return std::make_unique<FsPlugin>(); }

}  // namespace tavrin::shell

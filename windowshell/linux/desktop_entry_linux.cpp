// Desktop-entry files: quoting of Exec values, mimeapps.list defaults, whole-file writes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>

#include "linux_services.hpp"
#include "tavrin/windowshell/error.hpp"

namespace tavrin::shell::linux_desktop {
namespace fs = std::filesystem;
namespace {

// Throws on bytes below 0x20 and on 0x7f, since a newline in an Exec value would end the line and
// start another key. The unsigned cast lets UTF-8 bytes from 0x80 up pass; as a signed char they
// would be negative and refused.
void refuse_controls(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            throw ShellError("a desktop entry cannot hold the text \"" + std::string(text) + "\"");
        }
    }
}

// One argument, quoted as the Exec key's rules ask ("…" with ", `, $ and \ escaped), with % doubled.
std::string quoted_argument(std::string_view argument) {
    refuse_controls(argument);
    std::string out = "\"";
    for (char c : argument) {
        // For example $5 becomes "\$5" and 50% becomes "50%%", so the launcher reads neither as a
        // variable nor as a field code.
        if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
        if (c == '%') out += '%';
        out += c;
    }
    return out + "\"";
}

// Strips spaces and tabs from both ends, and a carriage return from the back, so a line from a
// CRLF file still compares equal to a group header.
std::string trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return std::string(text);
}

}  // namespace

// Escapes text for an ordinary string key. Unlike quoted_argument it does not throw: newline, tab
// and return become two-character escapes, and the other control characters are dropped.
std::string string_value(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) out += c;
        }
    }
    return out;
}

// Builds the command in two layers: each argument is quoted on its own, then the whole value is
// escaped as a string. An argument a\b becomes "a\\b" after quoting and "a\\\\b" in the file; a
// reader undoes the layers in reverse.
std::string exec_value(const fs::path& program, const std::vector<std::string>& arguments,
                       std::string_view field_code) {
    std::string exec = quoted_argument(program.string());
    for (const auto& argument : arguments) {
        exec += ' ';
        exec += quoted_argument(argument);
    }
    // The field code goes in unquoted, because quoted_argument would double its percent sign and
    // turn it into literal text.
    if (!field_code.empty()) {
        exec += ' ';
        exec += field_code;
    }
    // The Exec value is a string value too: its backslashes are escaped once more.
    std::string out;
    for (char c : exec) {
        if (c == '\\') out += '\\';
        out += c;
    }
    return out;
}

// Returns the mimeapps text with desktop_id as the default for mime, keeping unrelated lines as
// they were. The scan handles three cases: the key exists, the group exists without the key, or
// the group is missing.
std::string with_default_handler(std::string_view mimeapps, std::string_view mime, std::string_view desktop_id) {
    static constexpr std::string_view kGroup = "[Default Applications]";
    const std::string entry = std::string(mime) + "=" + std::string(desktop_id) + ";";
    std::istringstream in{std::string(mimeapps)};
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);

    bool in_group = false;
    bool group_seen = false;
    bool written = false;
    std::vector<std::string> out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string stripped = trim(lines[i]);
        if (stripped.starts_with("[")) {
            // Another header ends the group without the key having been met, so the entry goes in
            // here, while it still belongs to the group.
            if (in_group && !written) {
                out.push_back(entry);
                written = true;
            }
            in_group = stripped == kGroup;
            group_seen = group_seen || in_group;
            out.push_back(lines[i]);
            continue;
        }
        if (in_group) {
            const auto equals = stripped.find('=');
            if (equals != std::string::npos && trim(std::string_view(stripped).substr(0, equals)) == mime) {
                // The first match is replaced where it stands and later duplicates are dropped,
                // even in a repeated group. The whole old list goes:
                // text/html=a.desktop;b.desktop; becomes text/html=new.desktop; with no
                // alternatives left.
                if (!written) out.push_back(entry);
                written = true;
                continue;
            }
        }
        out.push_back(lines[i]);
    }
    // The group was the last one in the file, so no following header triggered the insertion.
    if (in_group && !written) {
        out.push_back(entry);
        written = true;
    }
    if (!group_seen) {
        // A blank line sets the new group apart, unless the text is empty or already ends with
        // one.
        if (!out.empty() && !trim(out.back()).empty()) out.emplace_back();
        out.emplace_back(kGroup);
        out.push_back(entry);
    }
    std::string text;
    for (const auto& line : out) text += line + "\n";
    return text;
}

// Writes a temporary file beside the target and renames it over the target, so a reader sees the
// old content or the new, not a partly written file. Errors throw ShellError, and those after the
// temporary file exists also remove it.
void write_file_atomically(const fs::path& file, std::string_view text, unsigned mode) {
    std::error_code error;
    fs::create_directories(file.parent_path(), error);
    if (error) throw ShellError("cannot create the folder " + file.parent_path().string() + ": " + error.message());
    std::string name = ".";
    name += file.filename().string();
    name += ".XXXXXX";
    // The temporary file has to be in the target's own folder, because rename cannot move a file
    // across file systems.
    std::string temporary = (file.parent_path() / name).string();
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) throw ShellError("cannot write " + file.string() + ": " + std::strerror(errno));
    const auto fail = [&](const char* what) {
        // The error text is taken first, as close and unlink may overwrite errno.
        const std::string reason = std::strerror(errno);
        ::close(fd);
        ::unlink(temporary.c_str());
        throw ShellError(std::string("cannot ") + what + " " + file.string() + ": " + reason);
    };
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
        if (written < 0) {
            if (errno == EINTR) continue;
            fail("write");
        }
        done += static_cast<std::size_t>(written);
    }
    // mkostemp creates the file for its owner alone; the wanted mode is set before the rename, so
    // the target does not appear with the narrower one.
    if (::fchmod(fd, static_cast<mode_t>(mode)) != 0) fail("set the mode of");
    // The content is flushed to disk before the rename, so that a crash does not leave the new
    // name on an empty file.
    if (::fsync(fd) != 0) fail("write");
    // This path does not go through fail, which would close the descriptor a second time.
    if (::close(fd) != 0) {
        const std::string reason = std::strerror(errno);
        ::unlink(temporary.c_str());
        throw ShellError("cannot write " + file.string() + ": " + reason);
    }
    if (::rename(temporary.c_str(), file.c_str()) != 0) {
        const std::string reason = std::strerror(errno);
        ::unlink(temporary.c_str());
        throw ShellError("cannot write " + file.string() + ": " + reason);
    }
}

}  // namespace tavrin::shell::linux_desktop

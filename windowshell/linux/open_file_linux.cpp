// File handles on Linux: a descriptor opened without following a symbolic link at the end.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "linux_services.hpp"

namespace tavrin::shell::linux_desktop {
namespace {

// Opens files by POSIX rules and wraps the descriptor for writing and truncating. open_file checks
// the options, turns them into open flags and passes the descriptor to a DescriptorFile, which
// owns it and closes it when destroyed. Failures are reported as errno text, not thrown.
std::string last_error() { return std::strerror(errno); }

class DescriptorFile final : public OpenFile {
public:
    explicit DescriptorFile(int fd) : fd_(fd) {}
    ~DescriptorFile() override { ::close(fd_); }
    // A copy would close the same descriptor twice.
    DescriptorFile(const DescriptorFile&) = delete;
    DescriptorFile& operator=(const DescriptorFile&) = delete;

    std::optional<std::string> write(std::span<const std::uint8_t> bytes) override {
        std::size_t done = 0;
        while (done < bytes.size()) {
            // A write may take only part: if 4 of 10 bytes go out, the next round sends 6 from
            // offset 4. After an error, earlier parts stay in the file.
            const ssize_t written = ::write(fd_, bytes.data() + done, bytes.size() - done);
            if (written < 0) {
                if (errno == EINTR) continue;
                return last_error();
            }
            done += static_cast<std::size_t>(written);
        }
        return std::nullopt;
    }

    std::optional<std::string> truncate(std::uint64_t length) override {
        // The file position does not move, and a longer length fills the gap with zeros.
        if (::ftruncate(fd_, static_cast<off_t>(length)) != 0) return last_error();
        return std::nullopt;
    }

private:
    int fd_;
};

}  // namespace

std::unique_ptr<OpenFile> open_file(const std::filesystem::path& path, const OpenOptions& options, std::string& error) {
    const bool writes = options.write || options.append;
    // The rules of a POSIX open: something to do, and truncating or creating only when writing.
    if (!options.read && !writes) {
        error = "a file must be opened to read, write or append";
        return nullptr;
    }
    if ((options.truncate && !options.write) || (options.truncate && options.append) ||
        ((options.create || options.create_new) && !writes)) {
        error = "truncating or creating a file needs it opened for writing (and truncating, not appending)";
        return nullptr;
    }
    // Reading plus appending gives O_RDWR, appending alone O_WRONLY.
    int flags = O_CLOEXEC | O_NOFOLLOW | (options.read && writes ? O_RDWR : writes ? O_WRONLY : O_RDONLY);
    if (options.append) flags |= O_APPEND;
    if (options.truncate) flags |= O_TRUNC;
    if (options.create || options.create_new) flags |= O_CREAT;
    // With O_EXCL an existing file makes the open fail, even if `create` is set too.
    if (options.create_new) flags |= O_EXCL;
    const int fd = ::open(path.c_str(), flags, options.mode ? static_cast<mode_t>(*options.mode) : 0666);
    if (fd < 0) {
        error = last_error();
        return nullptr;
    }
    return std::make_unique<DescriptorFile>(fd);
}

}  // namespace tavrin::shell::linux_desktop

// One instance per user and identifier on Linux: an abstract Unix socket. Binding it is atomic,
// works without a session bus, and the kernel frees the name when the process ends (even killed).
// A later start connects, sends its data ending in NUL and waits for the one-byte answer.
#include <glib-unix.h>
#include <glib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>

#include "linux_services.hpp"
#include "tavrin/windowshell/error.hpp"

namespace tavrin::shell::linux_desktop {
namespace {

// Hand-over data above this size is refused (as much as the Windows host reads); an argument
// list of a real start is far smaller.
constexpr std::size_t kMaxHandOver = 1024 * 1024;
constexpr char kAccepted = 'A';
constexpr char kRefused = 'R';
constexpr guint kClientTimeoutSeconds = 5;

struct Fd {
    int fd = -1;
    Fd() = default;
    explicit Fd(int value) : fd(value) {}
    Fd(Fd&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        reset();
        fd = std::exchange(other.fd, -1);
        return *this;
    }
    ~Fd() { reset(); }
    void reset() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
};

std::string fnv1a(std::string_view text) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char c : text) hash = (hash ^ c) * 0x100000001b3ull;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return hex;
}

// The data cut after the last whole piece ("|"-separated) that fits the running instance's limit;
// what is left out is named on standard error.
std::string_view fitting(std::string_view data) {
    if (data.size() <= kMaxHandOver) return data;
    const auto bar = data.substr(0, kMaxHandOver + 1).rfind('|');
    const std::string_view kept = data.substr(0, bar == std::string_view::npos ? 0 : bar);
    std::fprintf(stderr, "the arguments are more than %zu KiB: handing over the first %zu bytes, %zu left out\n",
                 kMaxHandOver / 1024, kept.size(), data.size() - kept.size());
    return kept;
}

uid_t peer_uid(int fd) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return static_cast<uid_t>(-1);
    return credentials.uid;
}

class AbstractSocketLock final : public InstanceLock {
public:
    ~AbstractSocketLock() override { release(); }

    Claim claim(const std::string& identifier) override {
        // Per user and session: the name carries the user id and the session's runtime folder, and
        // every peer's user id is checked as well.
        const char* runtime = g_get_user_runtime_dir();
        const std::string name = identifier + "-si-" + std::to_string(::getuid()) + "-" + fnv1a(runtime ? runtime : "");
        if (name.size() + 1 > sizeof(sockaddr_un::sun_path)) throw ShellError("the instance name is too long");
        address_ = {};
        address_.sun_family = AF_UNIX;
        std::memcpy(address_.sun_path + 1, name.data(), name.size());  // leading NUL: abstract namespace
        address_size_ = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());

        Fd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (socket.fd < 0) throw ShellError(std::string("cannot create the instance socket: ") + std::strerror(errno));
        if (::bind(socket.fd, reinterpret_cast<const sockaddr*>(&address_), address_size_) != 0) {
            if (errno == EADDRINUSE) return Claim::Running;
            throw ShellError(std::string("cannot claim the instance name: ") + std::strerror(errno));
        }
        if (::listen(socket.fd, 16) != 0)
            throw ShellError(std::string("cannot listen for later starts: ") + std::strerror(errno));
        listener_ = std::move(socket);
        return Claim::First;
    }

    void listen(std::function<void(std::string)> on_hand_over) override {
        if (listener_.fd < 0) return;
        on_hand_over_ = std::move(on_hand_over);
        watch_ = g_unix_fd_add(listener_.fd, G_IO_IN, &AbstractSocketLock::on_connection, this);
    }

    bool hand_over(std::string_view data) override {
        Fd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (socket.fd < 0) return false;
        if (::connect(socket.fd, reinterpret_cast<const sockaddr*>(&address_), address_size_) != 0) return false;
        // Someone else holding our name is no instance of ours: never hand it our arguments.
        if (peer_uid(socket.fd) != ::getuid()) return false;
        const timeval send_timeout{10, 0};
        const timeval answer_timeout{60, 0};
        ::setsockopt(socket.fd, SOL_SOCKET, SO_SNDTIMEO, &send_timeout, sizeof send_timeout);
        ::setsockopt(socket.fd, SOL_SOCKET, SO_RCVTIMEO, &answer_timeout, sizeof answer_timeout);
        std::string framed(fitting(data));
        framed.push_back('\0');
        std::size_t sent = 0;
        while (sent < framed.size()) {
            const ssize_t n = ::send(socket.fd, framed.data() + sent, framed.size() - sent, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            sent += static_cast<std::size_t>(n);
        }
        ::shutdown(socket.fd, SHUT_WR);
        char answer = 0;
        ssize_t n;
        do n = ::recv(socket.fd, &answer, 1, 0);
        while (n < 0 && errno == EINTR);
        if (n == 1 && answer == kAccepted) return true;
        if (n == 1 && answer == kRefused) {
            // This start still ends as a hand-over does; only its data is lost.
            std::fprintf(stderr, "the running instance refused the hand-over (more than %zu KiB of arguments)\n",
                         kMaxHandOver / 1024);
            return true;
        }
        throw ShellError("the running instance did not answer the hand-over");
    }

    void release() override {
        if (watch_) g_source_remove(watch_);
        watch_ = 0;
        for (auto& [fd, client] : clients_) drop_sources(client);
        clients_.clear();
        listener_.reset();
    }

private:
    struct Client {
        Fd socket;
        std::string data;
        guint read_watch = 0;
        guint timeout = 0;
    };

    static gboolean on_connection(gint, GIOCondition, gpointer self) {
        auto* lock = static_cast<AbstractSocketLock*>(self);
        for (;;) {
            Fd client(::accept4(lock->listener_.fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
            if (client.fd < 0) break;
            if (peer_uid(client.fd) != ::getuid()) continue;  // another user's process: closed unread
            const int fd = client.fd;
            Client& entry = lock->clients_[fd];
            entry.socket = std::move(client);
            entry.read_watch = g_unix_fd_add(fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                                             &AbstractSocketLock::on_readable, lock);
            entry.timeout = g_timeout_add_seconds_full(
                G_PRIORITY_DEFAULT, kClientTimeoutSeconds,
                [](gpointer data) -> gboolean {
                    auto* pair = static_cast<std::pair<AbstractSocketLock*, int>*>(data);
                    auto found = pair->first->clients_.find(pair->second);
                    if (found != pair->first->clients_.end()) {
                        found->second.timeout = 0;  // this source ends by returning REMOVE
                        pair->first->finish(pair->second, std::nullopt);
                    }
                    return G_SOURCE_REMOVE;
                },
                new std::pair<AbstractSocketLock*, int>(lock, fd),
                [](gpointer data) { delete static_cast<std::pair<AbstractSocketLock*, int>*>(data); });
        }
        return G_SOURCE_CONTINUE;
    }

    static gboolean on_readable(gint fd, GIOCondition, gpointer self) {
        auto* lock = static_cast<AbstractSocketLock*>(self);
        auto found = lock->clients_.find(fd);
        if (found == lock->clients_.end()) return G_SOURCE_REMOVE;
        Client& client = found->second;
        char buffer[16384];
        for (;;) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return G_SOURCE_CONTINUE;
            if (n < 0) {
                client.read_watch = 0;
                lock->finish(fd, std::nullopt);
                return G_SOURCE_REMOVE;
            }
            if (n == 0) {
                // Without a terminator the data is what was sent.
                client.read_watch = 0;
                lock->finish(fd, std::move(client.data));
                return G_SOURCE_REMOVE;
            }
            const std::string_view piece(buffer, static_cast<std::size_t>(n));
            const auto nul = piece.find('\0');
            client.data.append(piece.substr(0, nul));
            if (client.data.size() > kMaxHandOver) {
                ::send(fd, &kRefused, 1, MSG_NOSIGNAL);
                client.read_watch = 0;
                lock->finish(fd, std::nullopt);
                return G_SOURCE_REMOVE;
            }
            if (nul != std::string_view::npos) {
                client.read_watch = 0;
                lock->finish(fd, std::move(client.data));
                return G_SOURCE_REMOVE;
            }
        }
    }

    // Handles the data (if any), answers, and forgets the client. Its read watch has already ended.
    void finish(int fd, std::optional<std::string> data) {
        auto found = clients_.find(fd);
        if (found == clients_.end()) return;
        Client client = std::move(found->second);
        clients_.erase(found);
        drop_sources(client);
        if (data && on_hand_over_) {
            on_hand_over_(std::move(*data));
            ::send(client.socket.fd, &kAccepted, 1, MSG_NOSIGNAL);
        }
    }

    static void drop_sources(Client& client) {
        if (client.read_watch) g_source_remove(client.read_watch);
        if (client.timeout) g_source_remove(client.timeout);
        client.read_watch = 0;
        client.timeout = 0;
    }

    sockaddr_un address_{};
    socklen_t address_size_ = 0;
    Fd listener_;
    guint watch_ = 0;
    std::map<int, Client> clients_;
    std::function<void(std::string)> on_hand_over_;
};

}  // namespace

std::unique_ptr<InstanceLock> make_instance_lock() { return std::make_unique<AbstractSocketLock>(); }

}  // namespace tavrin::shell::linux_desktop

// "single-instance": the first start owns the instance name; a later one hands its working
// directory and arguments over ("<dir>|<arg>|<arg>…") and ends with 0 before any window exists.
#include "tavrin/config/text.hpp"
#include "tavrin/windowshell/app.hpp"
#include "tavrin/windowshell/plugins.hpp"

namespace tavrin::shell {
namespace {

// Returns at least one piece, so callers may take front() unchecked: empty text gives one empty
// piece, and "a|b|" gives "a", "b" and "".
std::vector<std::string> split_at_bars(const std::string& text) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (true) {
        const auto bar = text.find('|', start);
        pieces.push_back(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) return pieces;
        start = bar + 1;
    }
}

class SingleInstancePlugin final : public Plugin {
public:
    explicit SingleInstancePlugin(SecondInstanceCallback callback) : callback_(std::move(callback)) {}
    std::string name() const override { return "single-instance"; }

    void setup(App& app, const nlohmann::json&) override {
        Platform& platform = app.platform();
        InstanceLock& lock = *platform.services().instance_lock;
        // The claim decides the role for the rest of the process: only an instance that did not
        // find another one running sets owner_ and listens.
        if (lock.claim(app.context().config.identifier) == InstanceLock::Claim::Running) {
            if (lock.hand_over(hand_over_data(platform))) platform.exit_process(0);
            // Nobody answered (the running instance is starting or closing): a full instance of
            // its own, without hand-overs.
            callback_ = nullptr;
            return;
        }
        owner_ = true;
        // The listener keeps this plugin and the application by reference, so both must outlive
        // it. Its data comes from another process and is made valid UTF-8 before splitting.
        // "/home/u|app|x" yields the directory "/home/u" and the arguments "app" and "x".
        lock.listen([this, &app](std::string data) {
            auto pieces = split_at_bars(config::utf8_lossy(data));
            std::string working_directory = std::move(pieces.front());
            pieces.erase(pieces.begin());
            if (callback_) callback_(app, std::move(pieces), std::move(working_directory));
        });
    }

    Handled invoke(App&, const InvokeRequest&, const Responder&) override { return Handled::NoSuchCommand; }

    void on_exit(App& app) override {
        // Only the owner gives the name back. App::restart depends on this running before the new
        // process is launched.
        if (owner_) app.platform().services().instance_lock->release();
        owner_ = false;
    }

    static std::string hand_over_data(Platform& platform) {
        std::string directory = platform.current_directory();
        // If the lossy conversion changes the directory, it was not valid UTF-8 and is sent as
        // empty. The first bar still follows, so the receiver reads an empty directory and the
        // arguments keep their places.
        if (config::utf8_lossy(directory) != directory) directory.clear();
        std::string data = directory;
        for (const auto& argument : platform.arguments()) data += "|" + argument;
        return data;
    }

private:
    SecondInstanceCallback callback_;
    bool owner_ = false;
};

}  // namespace

std::unique_ptr<Plugin> make_single_instance_plugin(SecondInstanceCallback callback) {
    return std::make_unique<SingleInstancePlugin>(std::move(callback));
}

}  // namespace tavrin::shell

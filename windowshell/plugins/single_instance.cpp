// "single-instance": the first start owns the instance name; a later one hands its working
// directory and arguments over ("<dir>|<arg>|<arg>…") and ends with 0 before any window exists.
#include "tavrin/config/asset_serving.hpp"
#include "tavrin/windowshell/app.hpp"
#include "tavrin/windowshell/plugins.hpp"

namespace tavrin::shell {
namespace {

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
        if (lock.claim(app.context().config.identifier) == InstanceLock::Claim::Running) {
            if (lock.hand_over(hand_over_data(platform))) platform.exit_process(0);
            // Nobody answered (the running instance is starting or closing): a full instance of
            // its own, without hand-overs.
            callback_ = nullptr;
            return;
        }
        owner_ = true;
        lock.listen([this, &app](std::string data) {
            auto pieces = split_at_bars(config::utf8_lossy(data));
            std::string working_directory = std::move(pieces.front());
            pieces.erase(pieces.begin());
            if (callback_) callback_(app, std::move(pieces), std::move(working_directory));
        });
    }

    Handled invoke(App&, const InvokeRequest&, const Responder&) override { return Handled::NoSuchCommand; }

    void on_exit(App& app) override {
        if (owner_) app.platform().services().instance_lock->release();
        owner_ = false;
    }

    static std::string hand_over_data(Platform& platform) {
        std::string directory = platform.current_directory();
        if (config::utf8_lossy(directory) != directory) directory.clear();
        std::string data = directory;
        for (const auto& argument : platform.arguments()) data += "|" + argument;
        return data;
    }

private:
    SecondInstanceCallback callback_;
    bool owner_ = false;
};

class AutostartPlugin final : public Plugin {
public:
    explicit AutostartPlugin(std::vector<std::string> arguments) : arguments_(std::move(arguments)) {}
    std::string name() const override { return "autostart"; }

    Handled invoke(App& app, const InvokeRequest& request, const Responder& respond) override {
        auto& services = app.platform().services();
        const LaunchEntry entry{app.context().config.identifier, app.context().config.product_name,
                                services.launcher->executable(), arguments_};
        if (request.command == "is_enabled") {
            respond.resolve(services.login_item->is_enabled(entry));
        } else if (request.command == "enable") {
            services.login_item->enable(entry);
            respond.resolve(nullptr);
        } else if (request.command == "disable") {
            services.login_item->disable(entry);
            respond.resolve(nullptr);
        } else {
            return Handled::NoSuchCommand;
        }
        return Handled::Yes;
    }

private:
    std::vector<std::string> arguments_;
};

}  // namespace

std::unique_ptr<Plugin> make_single_instance_plugin(SecondInstanceCallback callback) {
    return std::make_unique<SingleInstancePlugin>(std::move(callback));
}
std::unique_ptr<Plugin> make_autostart_plugin(std::vector<std::string> login_arguments) {
    return std::make_unique<AutostartPlugin>(std::move(login_arguments));
}

}  // namespace tavrin::shell

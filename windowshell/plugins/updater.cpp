// "updater": reads the release manifest from the configured endpoint, downloads the package with
// progress over a channel, checks its minisign signature against the configured public key, and
// installs it. Nothing unverified is ever installed.
#include <map>

#include "tavrin/windowshell/app.hpp"
#include "tavrin/windowshell/channel.hpp"
#include "tavrin/windowshell/error.hpp"
#include "tavrin/windowshell/plugins.hpp"
#include "tavrin/windowshell/updates.hpp"

namespace tavrin::shell {
namespace {

// Both limits are applied to the bytes received, before they are stored, so they also hold when
// the server announces no length or a wrong one.
constexpr std::size_t kMaxManifest = 1024 * 1024;
constexpr std::size_t kMaxPackage = 512u * 1024 * 1024;

using Done = std::function<void(std::optional<std::string> error)>;

// One release offered to the page. verified_package is filled only after the signature check in
// download, and install refuses to work without it, so its presence is the proof of verification.
struct FoundUpdate {
    ReleaseManifest manifest;
    std::optional<Bytes> verified_package;
};

// A successful check stores the release under a numeric handle and sends that handle to the page;
// the download and install commands then name the release by it. Network work finishes in
// callbacks that hold this plugin and the application by reference, so both must outlive a running
// request.
class UpdaterPlugin final : public Plugin {
public:
    std::string name() const override { return "updater"; }

    void setup(App&, const nlohmann::json& settings) override {
        // Missing settings leave the endpoint list empty, which is reported by "check" and not at
        // start-up. Entries that are not strings are skipped.
        if (!settings.is_object()) return;
        if (const auto endpoints = settings.find("endpoints"); endpoints != settings.end() && endpoints->is_array()) {
            for (const auto& e : *endpoints)
                if (e.is_string()) endpoints_.push_back(e.get<std::string>());
        }
        if (const auto key = settings.find("pubkey"); key != settings.end() && key->is_string()) {
            public_key_ = key->get<std::string>();
        }
    }

    Handled invoke(App& app, const InvokeRequest& request, const Responder& respond) override {
        const std::string& command = request.command;
        if (command == "check") {
            // The message passed here is seen only when the list is empty; otherwise a later
            // failure replaces it.
            check(app, 0, respond, "no update endpoint is configured");
            return Handled::Yes;
        }
        if (command != "download_and_install" && command != "download" && command != "install")
            return Handled::NoSuchCommand;

        const auto rid = required_arg<std::uint32_t>(request.args(), "rid");
        const auto found = found_.find(rid);
        if (found == found_.end()) throw ShellError("no update with the handle " + std::to_string(rid));
        // Sharing ownership keeps the release alive for the callbacks of a transfer that outlasts
        // this call.
        std::shared_ptr<FoundUpdate> update = found->second;

        // Installs the package that an earlier "download" left in the same release; without one,
        // install throws and the dispatcher rejects the call.
        if (command == "install") {
            install(app, *update);
            respond.resolve(nullptr);
            return Handled::Yes;
        }
        std::shared_ptr<Channel> channel;
        // Progress is optional: with no "onEvent" the channel stays null and nothing is sent. A
        // malformed reference is refused before the transfer starts.
        if (request.args().contains("onEvent")) {
            const auto callback = Channel::parse_reference(request.args().at("onEvent"));
            if (!callback) throw ShellError("invalid argument onEvent");
            channel = std::make_shared<Channel>(open_channel(app, request.window, *callback));
        }
        const bool and_install = command == "download_and_install";
        download(app, update, channel,
                 [this, &app, update, channel, respond, and_install](std::optional<std::string> error) {
                     if (!error && and_install) {
                         // This callback can run after invoke has returned, outside the
                         // dispatcher's try block, so a failed installation must be caught here to
                         // become a rejection.
                         try {
                             install(app, *update);
                         } catch (const std::exception& failure) { error = failure.what(); }
                     }
                     // The channel is closed on success and failure alike, before the call is
                     // answered.
                     if (channel) channel->close();
                     if (error) respond.reject(*error);
                     else respond.resolve(nullptr);
                 });
        return Handled::Yes;
    }

private:
    // Tries the endpoints in order; the first that answers decides.
    void check(App& app, std::size_t index, Responder respond, std::string last_error) {
        // Past the last endpoint the call is rejected with the most recent reason: if the first
        // answers 500 and the second cannot be reached, the page reads about the second.
        if (index >= endpoints_.size()) {
            respond.reject(last_error);
            return;
        }
        const std::string url = endpoints_[index];
        // An address that is not allowed is passed over without any request being made to it.
        if (!is_allowed_update_url(url, transports_)) {
            check(app, index + 1, respond, "the update endpoint is not an HTTPS address: " + url);
            return;
        }
        struct Fetch {
            int status = 0;
            bool too_large = false;
            std::string body;
        };
        // The handlers share this record because get may return before the answer arrives, when
        // the locals of check are gone.
        auto fetch = std::make_shared<Fetch>();
        HttpHandlers handlers;
        handlers.on_response = [fetch](int status, std::optional<std::uint64_t>) { fetch->status = status; };
        handlers.on_piece = [fetch](std::span<const std::uint8_t> piece) {
            // Testing the sum before appending keeps the body at 1 MiB or less. Returning false
            // turns the piece down, and the flag records why for on_done.
            if (fetch->body.size() + piece.size() > kMaxManifest) {
                fetch->too_large = true;
                return false;
            }
            fetch->body.append(reinterpret_cast<const char*>(piece.data()), piece.size());
            return true;
        };
        handlers.on_done = [this, &app, index, respond, fetch](std::optional<std::string> error) {
            const auto next = [&](std::string reason) { check(app, index + 1, respond, std::move(reason)); };
            // The size flag is tested before the error, since a transfer stopped by on_piece may
            // also report a general error that would hide the real reason.
            if (fetch->too_large) return next("the update manifest is larger than 1 MiB");
            if (error) return next("could not fetch the update manifest: " + *error);
            if (fetch->status == 204) return respond.resolve(nullptr);  // nothing published
            if (fetch->status != 200) return next("the update server answered " + std::to_string(fetch->status));
            try {
                // A manifest that cannot be parsed throws, and the handler below moves on to the
                // next endpoint.
                auto manifest =
                    parse_release_manifest(fetch->body, app.platform().services().installer->target(), transports_);
                const config::SemVer& current = app.context().package.version;
                // An equal or older release means there is nothing to install and ends the search:
                // with 1.4.0 running and 1.4.0 published the comparison gives 0 and the page
                // receives null.
                if (config::compare_semver(manifest.version, current) <= 0) return respond.resolve(nullptr);
                // Every newer release found gets a fresh handle, even if it was found before, and
                // earlier handles stay usable.
                const std::uint32_t rid = next_rid_++;
                // The answer is built before the manifest is moved into the stored release below;
                // afterwards its fields could no longer be read.
                nlohmann::json info{{"rid", rid},
                                    {"currentVersion", current.to_string()},
                                    {"version", manifest.version_text},
                                    {"date", manifest.pub_date ? nlohmann::json(*manifest.pub_date) : nlohmann::json()},
                                    {"body", manifest.notes ? nlohmann::json(*manifest.notes) : nlohmann::json()},
                                    {"rawJson", manifest.raw}};
                found_[rid] = std::make_shared<FoundUpdate>(FoundUpdate{std::move(manifest), std::nullopt});
                respond.resolve(std::move(info));
            } catch (const std::exception& failure) { next(failure.what()); }
        };
        // Addresses the transfer asks to follow must meet the same rule as the configured
        // endpoints, so a redirect cannot lead to a transport the settings exclude.
        handlers.may_follow = [this](const std::string& target) { return is_allowed_update_url(target, transports_); };
        app.platform().services().http->get(url, std::move(handlers));
    }

    // Reports through done exactly what happened: no value means that the package was verified and
    // stored in the release, a text means that nothing was stored by this transfer.
    void download(App& app, std::shared_ptr<FoundUpdate> update, std::shared_ptr<Channel> channel, Done done) {
        struct Transfer {
            int status = 0;
            bool too_large = false;
            Bytes package;
        };
        auto transfer = std::make_shared<Transfer>();
        const auto send = [channel](nlohmann::json message) {
            if (channel) channel->send(message);
        };
        HttpHandlers handlers;
        handlers.on_response = [transfer, send](int status, std::optional<std::uint64_t> length) {
            transfer->status = status;
            if (status != 200) return;
            // An announced length above the limit makes on_piece turn down the very first piece,
            // so none of the package is collected.
            if (length && *length > kMaxPackage) transfer->too_large = true;
            send({{"event", "Started"},
                  {"data", {{"contentLength", length ? nlohmann::json(*length) : nlohmann::json()}}}});
        };
        handlers.on_piece = [transfer, send](std::span<const std::uint8_t> piece) {
            // The body of an error page is neither stored nor counted as progress.
            if (transfer->status != 200 || transfer->too_large) return false;
            if (transfer->package.size() + piece.size() > kMaxPackage) {
                transfer->too_large = true;
                return false;
            }
            transfer->package.insert(transfer->package.end(), piece.begin(), piece.end());
            // Each message carries the size of this piece, not a running total; the page has to
            // add them up.
            send({{"event", "Progress"}, {"data", {{"chunkLength", piece.size()}}}});
            return true;
        };
        handlers.on_done = [this, update, transfer, send, done](std::optional<std::string> error) {
            // Status 0 means that no response arrived and is left to the error branch below.
            // Another status is reported first, because turning down its body may itself cause a
            // less telling transfer error.
            if (transfer->status != 0 && transfer->status != 200) {
                return done("the update server answered " + std::to_string(transfer->status) + " for the package");
            }
            if (transfer->too_large) return done("the update package is larger than 512 MiB");
            if (error) return done("the download of the update failed: " + *error);
            // "Finished" marks the end of the transfer only. The signature is checked afterwards,
            // so the call can still be rejected.
            send({{"event", "Finished"}});
            if (const auto refusal = verify_minisign(transfer->package, update->manifest.signature, public_key_)) {
                return done("the update package's signature does not verify: " + *refusal);
            }
            // The bytes that were just verified are moved into the release and later installed
            // from memory, with no second read between check and use.
            update->verified_package = std::move(transfer->package);
            done(std::nullopt);
        };
        handlers.may_follow = [this](const std::string& target) { return is_allowed_update_url(target, transports_); };
        app.platform().services().http->get(update->manifest.url, std::move(handlers));
    }

    // Failures leave as exceptions. The "install" command passes them to the dispatcher, while the
    // download callback catches them itself.
    static void install(App& app, FoundUpdate& update) {
        if (!update.verified_package) throw ShellError("the update has not been downloaded and verified");
        auto& services = app.platform().services();
        try {
            services.installer->install(*update.verified_package, services.launcher->executable());
        } catch (const std::exception& error) {
            throw ShellError(std::string("failed to install the update: ") + error.what());
        }
    }

    std::vector<std::string> endpoints_;
    std::string public_key_;
    // Read once, so endpoints, followed addresses and the manifest are all judged by the same
    // rule.
    const config::UpdateTransports transports_ = config::update_transports();
    std::map<std::uint32_t, std::shared_ptr<FoundUpdate>> found_;
    std::uint32_t next_rid_ = 1;
};

}  // namespace

std::unique_ptr<Plugin> make_updater_plugin() { return std::make_unique<UpdaterPlugin>(); }

}  // namespace tavrin::shell

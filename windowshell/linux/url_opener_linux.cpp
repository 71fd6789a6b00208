// Opening URLs with the desktop's default handler (GIO: mimeapps.list and desktop entries).
#include <gio/gio.h>

#include "linux_services.hpp"

namespace tavrin::shell::linux_desktop {
namespace {

using Done = std::function<void(std::optional<std::string>)>;

// Starts the launch and returns. done moves to the heap because the callback runs later from the
// main loop, which must therefore be running; the callback calls it once and deletes it.
void launch(const std::string& uri, Done done) {
    auto* callback = new Done(std::move(done));
    g_app_info_launch_default_for_uri_async(
        uri.c_str(), nullptr, nullptr,
        [](GObject*, GAsyncResult* result, gpointer data) {
            auto* finish = static_cast<Done*>(data);
            GError* error = nullptr;
            // The finish call gives the real outcome and fills error on failure. The message is
            // copied into a string before the error is freed.
            if (g_app_info_launch_default_for_uri_finish(result, &error)) {
                (*finish)(std::nullopt);
            } else {
                (*finish)(std::string(error ? error->message : "the URL could not be opened"));
                if (error) g_error_free(error);
            }
            delete finish;
        },
        callback);
}

class GioUrlOpener final : public UrlOpener {
public:
    void open_url(const std::string& url, Done done) override { launch(url, std::move(done)); }

    // Without a file manager service on every desktop, the folder holding the item is opened.
    void reveal(const std::filesystem::path& path, Done done) override {
        std::error_code error;
        // These early refusals call done before reveal returns, unlike the answers that come
        // through launch.
        if (!path.is_absolute() || !std::filesystem::exists(path, error)) {
            done("no such file or folder: " + path.string());
            return;
        }
        gchar* uri = g_filename_to_uri(path.parent_path().c_str(), nullptr, nullptr);
        if (!uri) {
            done("invalid path: " + path.string());
            return;
        }
        // Copied so that the GLib string can be freed at once.
        const std::string text = uri;
        g_free(uri);
        launch(text, std::move(done));
    }
};

}  // namespace

std::unique_ptr<UrlOpener> make_url_opener() { return std::make_unique<GioUrlOpener>(); }

}  // namespace tavrin::shell::linux_desktop

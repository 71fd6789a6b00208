// HTTP(S) GET through libsoup on the main loop; the body arrives piece by piece.
#include <libsoup/soup.h>

#include "linux_services.hpp"

namespace tavrin::shell::linux_desktop {
namespace {

// Runs each GET as one heap-allocated Transfer, passed as user data through libsoup's asynchronous
// calls. get() sends the request, on_sent takes the body stream and reports the status, then
// read_next and on_read alternate, one piece at a time, until the body ends, an error comes or the
// receiver stops it. Those endings all go through Transfer::done, which frees the Transfer, so
// nothing may touch it afterwards. The handlers run on the main loop, and a slow one holds up
// everything else there.
constexpr gsize kPieceSize = 64 * 1024;

struct Transfer {
    HttpHandlers handlers;
    SoupMessage* message = nullptr;
    GInputStream* body = nullptr;
    std::optional<std::uint64_t> expected;
    std::uint64_t received = 0;
    GCancellable* cancel = nullptr;
    std::optional<std::string> refused_redirect;

    // The "restarted" handler holds a bare pointer to this Transfer, so it is disconnected before
    // the message is released: the message may outlive this reference.
    ~Transfer() {
        if (body) g_object_unref(body);
        if (message) {
            g_signal_handlers_disconnect_by_data(message, this);
            g_object_unref(message);
        }
        if (cancel) g_object_unref(cancel);
    }
    void done(std::optional<std::string> error) {
        // Moved out first because the delete destroys the handlers; the callback then runs last,
        // with no Transfer left to misuse. An empty error means success.
        auto finish = std::move(handlers.on_done);
        delete this;
        if (finish) finish(std::move(error));
    }
};

void read_next(Transfer* transfer);

void on_read(GObject* source, GAsyncResult* result, gpointer data) {
    auto* transfer = static_cast<Transfer*>(data);
    GError* error = nullptr;
    GBytes* piece = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &error);
    if (!piece) {
        std::string text = error ? error->message : "the download failed";
        if (error) g_error_free(error);
        transfer->done(std::move(text));
        return;
    }
    gsize size = 0;
    const auto* bytes = static_cast<const std::uint8_t*>(g_bytes_get_data(piece, &size));
    // An empty piece marks the end of the stream, not an error.
    if (size == 0) {
        g_bytes_unref(piece);
        // With 1000 bytes announced and 600 received, the transfer ends in an error naming both
        // numbers. Without an announced length, the end of the stream counts as success.
        if (transfer->expected && transfer->received != *transfer->expected) {
            transfer->done("the download ended after " + std::to_string(transfer->received) + " of " +
                           std::to_string(*transfer->expected) + " bytes");
        } else {
            transfer->done(std::nullopt);
        }
        return;
    }
    transfer->received += size;
    // The bytes belong to the piece and are valid only until the unref below, so a receiver must
    // copy what it keeps.
    const bool go_on = !transfer->handlers.on_piece || transfer->handlers.on_piece({bytes, size});
    g_bytes_unref(piece);
    if (!go_on) {
        transfer->done(std::string("cancelled"));
        return;
    }
    read_next(transfer);
}

void read_next(Transfer* transfer) {
    // The stream allows one pending operation at a time, so the next read starts only from
    // on_read. There is no cancellable here; on_piece returning false stops the transfer between
    // pieces.
    g_input_stream_read_bytes_async(transfer->body, kPieceSize, G_PRIORITY_DEFAULT, nullptr, &on_read, transfer);
}

void on_sent(GObject* source, GAsyncResult* result, gpointer data) {
    auto* transfer = static_cast<Transfer*>(data);
    GError* error = nullptr;
    transfer->body = soup_session_send_finish(SOUP_SESSION(source), result, &error);
    if (!transfer->body) {
        std::string text = error ? error->message : "the request failed";
        // A refused redirect surfaces as a plain cancellation, so its text is replaced by one that
        // names the address.
        if (transfer->refused_redirect)
            text = "redirected to an address that is not allowed: " + *transfer->refused_redirect;
        if (error) g_error_free(error);
        transfer->done(std::move(text));
        return;
    }
    SoupMessageHeaders* headers = soup_message_get_response_headers(transfer->message);
    if (soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH) {
        transfer->expected = static_cast<std::uint64_t>(soup_message_headers_get_content_length(headers));
    }
    if (transfer->handlers.on_response) {
        // An HTTP error such as 404 still arrives here as a normal response with a body; the
        // receiver has to judge the status.
        transfer->handlers.on_response(static_cast<int>(soup_message_get_status(transfer->message)),
                                       transfer->expected);
    }
    read_next(transfer);
}

class SoupHttpClient final : public HttpClient {
public:
    ~SoupHttpClient() override {
        if (session_) g_object_unref(session_);
    }

    void get(const std::string& url, HttpHandlers handlers) override {
        if (!session_) {
            session_ = soup_session_new_with_options("timeout", 60u, "idle-timeout", 60u, "user-agent",
                                                     "Tavrin AI updater", nullptr);
        }
        SoupMessage* message = soup_message_new("GET", url.c_str());
        if (!message) {
            if (handlers.on_done) handlers.on_done("invalid URL " + url);
            return;
        }
        // The Transfer takes over the message reference, and `handlers` is moved from, so the code
        // below goes through transfer->handlers.
        auto* transfer = new Transfer{std::move(handlers), message};
        transfer->cancel = g_cancellable_new();
        if (transfer->handlers.may_follow) {
            // A redirect to an address the caller does not accept ends the transfer.
            g_signal_connect(message, "restarted", G_CALLBACK(+[](SoupMessage* restarted, gpointer data) {
                                 auto* t = static_cast<Transfer*>(data);
                                 char* uri = g_uri_to_string(soup_message_get_uri(restarted));
                                 const std::string target = uri ? uri : "";
                                 g_free(uri);
                                 if (!t->handlers.may_follow(target)) {
                                     // Stored before cancelling, so that on_sent finds it when the
                                     // send fails.
                                     t->refused_redirect = target;
                                     g_cancellable_cancel(t->cancel);
                                 }
                             }),
                             transfer);
        }
        soup_session_send_async(session_, message, G_PRIORITY_DEFAULT, transfer->cancel, &on_sent, transfer);
    }

private:
    SoupSession* session_ = nullptr;
};

}  // namespace

std::unique_ptr<HttpClient> make_http_client() { return std::make_unique<SoupHttpClient>(); }

}  // namespace tavrin::shell::linux_desktop

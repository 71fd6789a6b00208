// The app scheme's requests: headers and body read from WebKit, handed to the window's handler,
// and its response given back to WebKit.
#include "gtk_platform.hpp"

#include <map>

#include "tavrin/config/text.hpp"

namespace tavrin::shell::gtk {
namespace {

// One request while its body is being read. It lives on the heap across the asynchronous reads,
// holding a reference to the request and, if there is one, to the body stream; deliver ends its
// life.
struct PendingRequest {
    GtkPlatform* platform;
    WebKitURISchemeRequest* request;
    SchemeRequest parsed;
    GInputStream* body = nullptr;
};

// Makes the function that answers a request, now or later. It takes its own reference to the
// request, so it stays usable after deliver has freed the pending record.
SchemeResponder make_responder(WebKitURISchemeRequest* request) {
    g_object_ref(request);
    // Copies of the responder share this holder. The first call empties it, so a second answer
    // through any copy is ignored instead of finishing the request twice.
    auto holder = std::make_shared<WebKitURISchemeRequest*>(request);
    return [holder](SchemeResponse response) {
        WebKitURISchemeRequest* req = *holder;
        if (!req) return;
        *holder = nullptr;
        // The bytes move into a heap vector that the GBytes points to, so the body is not copied;
        // the vector is deleted when the last reference to the GBytes goes.
        auto* body = new std::vector<std::uint8_t>(std::move(response.body));
        const std::size_t body_size = body->size();
        GBytes* bytes = g_bytes_new_with_free_func(
            body->data(), body->size(), [](gpointer data) { delete static_cast<std::vector<std::uint8_t>*>(data); },
            body);
        const GObjectRef<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
        g_bytes_unref(bytes);  // the stream holds it
        const GObjectRef<WebKitURISchemeResponse> answer(
            webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(body_size)));
        webkit_uri_scheme_response_set_status(answer.get(), static_cast<guint>(response.status),
                                              response.reason.c_str());
        SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
        for (const auto& [name, value] : response.headers) {
            // Appending keeps both values when a header name comes twice.
            soup_message_headers_append(headers, name.c_str(), value.c_str());
            // WebKit takes the content type from its own property of the response, so the header
            // is copied there too, whatever its letter case.
            if (config::ascii_lower(name) == "content-type") {
                webkit_uri_scheme_response_set_content_type(answer.get(), value.c_str());
            }
        }
        // The response takes ownership of the headers here, so they are not freed in this
        // function.
        webkit_uri_scheme_response_set_http_headers(answer.get(), headers);
        webkit_uri_scheme_request_finish_with_response(req, answer.get());
        g_object_unref(req);
    };
}

// Hands a complete request to its window and frees the record, so the caller must not touch it
// afterwards. The window is looked up at this late point because it may have closed while the body
// was being read; the request then gets a 404.
void deliver(PendingRequest* pending) {
    GtkNativeWindow* window = pending->platform->window_for(webkit_uri_scheme_request_get_web_view(pending->request));
    SchemeResponder respond = make_responder(pending->request);
    if (!window || !window->handlers().on_scheme_request) {
        respond({404, "Not Found", {{"Content-Type", "text/plain"}}, {}});
    } else {
        window->handlers().on_scheme_request(std::move(pending->parsed), std::move(respond));
    }
    // Only the record's reference is dropped; the responder's own keeps the request alive until it
    // is answered.
    g_object_unref(pending->request);
    delete pending;
}

void read_body(PendingRequest* pending);

}  // namespace

void GtkPlatform::on_scheme_request(WebKitURISchemeRequest* request, gpointer self) {
    auto* platform = static_cast<GtkPlatform*>(self);
    // From here each path ends in deliver, which frees the record.
    auto* pending = new PendingRequest{platform, request, {}};
    // WebKit's own reference may end when this callback returns, while the body is still being
    // read.
    g_object_ref(request);
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    pending->parsed.method = method ? method : "GET";
    pending->parsed.uri = webkit_uri_scheme_request_get_uri(request);
    WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
    const char* page = view ? webkit_web_view_get_uri(view) : nullptr;
    // The address of the page the view shows as the request comes in, or empty without a view or
    // page.
    pending->parsed.page_uri = page ? page : "";
    if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
        // Names are stored in lower case so lookups need not care about case. If a name comes
        // twice, the last value replaces the earlier one. The cast relies on parsed.headers being
        // exactly this map type.
        soup_message_headers_foreach(
            headers,
            [](const char* name, const char* value, gpointer map) {
                (*static_cast<std::map<std::string, std::string>*>(map))[config::ascii_lower(name)] = value;
            },
            &pending->parsed.headers);
    }
    GInputStream* body = webkit_uri_scheme_request_get_http_body(request);
    if (!body) {
        deliver(pending);
        return;
    }
    pending->body = body;  // the request's reference is ours now
    read_body(pending);
}

namespace {

// Reads the body piece by piece up to the limit; a failure or an oversized body is reported with
// the request, never delivered as a shorter body.
void read_body(PendingRequest* pending) {
    // Each call starts one read of at most 256 KiB and returns, so a large body does not block the
    // window. The callback adds the piece and starts the next read. A 600 KiB body might come as
    // 256, 256 and 88 KiB, followed by an empty piece that marks the end.
    g_input_stream_read_bytes_async(
        pending->body, 256 * 1024, G_PRIORITY_DEFAULT, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto* pending = static_cast<PendingRequest*>(data);
            GError* error = nullptr;
            GBytes* piece = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &error);
            gsize size = 0;
            const auto* bytes = piece ? static_cast<const std::uint8_t*>(g_bytes_get_data(piece, &size)) : nullptr;
            // Checked before the piece is added, so the stored body cannot pass the limit; one of
            // exactly the limit is accepted.
            const bool too_large = piece && pending->parsed.body.size() + size > kMaxRequestBody;
            // Reading ends in three ways: a failed read, too much data, or an empty piece at the
            // normal end. Only the first two set body_error.
            if (!piece || too_large || size == 0) {
                if (!piece) {
                    pending->parsed.body_error = std::string("the request body could not be read: ") +
                                                 (error ? error->message : "unknown error");
                } else if (too_large) {
                    pending->parsed.body_error =
                        "the request body is larger than " + std::to_string(kMaxRequestBody / (1024 * 1024)) + " MiB";
                }
                if (error) g_error_free(error);
                if (piece) g_bytes_unref(piece);
                // The part read so far is thrown away, so a handler that overlooks the error does
                // not act on half a body.
                if (pending->parsed.body_error) pending->parsed.body.clear();
                g_input_stream_close(pending->body, nullptr, nullptr);
                g_object_unref(pending->body);
                pending->body = nullptr;
                // The record is gone after this call, hence the return.
                deliver(pending);
                return;
            }
            // The piece is copied before its bytes are released on the next line.
            pending->parsed.body.insert(pending->parsed.body.end(), bytes, bytes + size);
            g_bytes_unref(piece);
            read_body(pending);
        },
        pending);
}

}  // namespace

}  // namespace tavrin::shell::gtk

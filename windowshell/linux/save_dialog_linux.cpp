// The save dialog on Linux: GtkFileChooserNative (the desktop portal's dialog where there is one).
#include <gtk/gtk.h>

#include "linux_services.hpp"
#include "tavrin/windowshell/platform.hpp"

namespace tavrin::shell::linux_desktop {
namespace {

using Done = std::function<void(std::optional<std::filesystem::path>)>;

// Shows the dialog and returns without waiting. The answer comes later through done, from the
// "response" handler, which also frees what show allocated.
class NativeSaveDialog final : public SaveDialog {
public:
    void show(NativeWindow* parent, const SaveDialogOptions& options, Done done) override {
        // Without a parent the dialog has no owner window. With one, the handle must really be a
        // GtkWindow, as the cast does not check it.
        GtkWindow* owner = parent ? static_cast<GtkWindow*>(parent->system_handle()) : nullptr;
        GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
            options.title ? options.title->c_str() : "Save", owner, GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
        GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
        gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
        gtk_file_chooser_set_create_folders(chooser, TRUE);
        if (options.default_path && !options.default_path->empty()) {
            const std::filesystem::path suggested(*options.default_path);
            std::error_code error;
            // The error_code form does not throw. A path that does not exist yet counts as "not a
            // folder" and is taken as a proposed file name.
            if (std::filesystem::is_directory(suggested, error)) {
                gtk_file_chooser_set_current_folder(chooser, suggested.c_str());
            } else {
                // "/home/u/a.pdf" opens /home/u and proposes "a.pdf". From "docs/a.pdf" only the
                // name is used, since a relative folder sets no starting place.
                if (suggested.has_parent_path() && suggested.is_absolute()) {
                    gtk_file_chooser_set_current_folder(chooser, suggested.parent_path().c_str());
                }
                gtk_file_chooser_set_current_name(chooser, suggested.filename().c_str());
            }
        }
        for (const auto& [name, extensions] : options.filters) {
            GtkFileFilter* filter = gtk_file_filter_new();
            gtk_file_filter_set_name(filter, name.c_str());
            // The extension is expected without its dot: "pdf" becomes "*.pdf".
            for (const auto& extension : extensions) gtk_file_filter_add_pattern(filter, ("*." + extension).c_str());
            gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
        }
        // The handler captures nothing, so that it converts to a plain C callback. The function
        // travels as its data pointer and must outlive show, hence the heap.
        auto* callback = new Done(std::move(done));
        g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkNativeDialog* native, gint response, gpointer data) {
                             auto* finish = static_cast<Done*>(data);
                             std::optional<std::filesystem::path> chosen;
                             if (response == GTK_RESPONSE_ACCEPT) {
                                 // GTK gives null when the choice has no local path. chosen then
                                 // stays empty, the same answer as for a cancelled dialog.
                                 if (char* file = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(native))) {
                                     chosen = std::filesystem::path(file);
                                     g_free(file);
                                 }
                             }
                             (*finish)(chosen);
                             delete finish;
                             // Drops the reference that gtk_file_chooser_native_new gave to the
                             // caller. It comes last, because native is in use until here.
                             g_object_unref(native);
                         }),
                         callback);
        gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
    }
};

}  // namespace

std::unique_ptr<SaveDialog> make_save_dialog() { return std::make_unique<NativeSaveDialog>(); }

}  // namespace tavrin::shell::linux_desktop

// The Linux set of desktop services.
#include <glib.h>

#include "linux_services.hpp"

namespace tavrin::shell::linux_desktop {

// Returns a function, so GLib is asked when the folder is needed. A null answer becomes an empty
// path, which register_scheme refuses.
FolderSource user_data_home() {
    return [] {
        const char* dir = g_get_user_data_dir();
        return std::filesystem::path(dir ? dir : "");
    };
}

FolderSource user_config_home() {
    return [] {
        const char* dir = g_get_user_config_dir();
        return std::filesystem::path(dir ? dir : "");
    };
}

// Builds the whole set at once. The scheme registrar needs both folders, for the desktop entry and
// for mimeapps.list; the login item gets the configuration folder only.
SystemServices make_services() {
    SystemServices services;
    services.instance_lock = make_instance_lock();
    services.schemes = make_scheme_registrar(user_data_home(), user_config_home());
    services.login_item = make_login_item(user_config_home());
    services.url_opener = make_url_opener();
    services.save_dialog = make_save_dialog();
    services.launcher = make_process_launcher();
    services.http = make_http_client();
    services.installer = make_update_installer();
    return services;
}

}  // namespace tavrin::shell::linux_desktop

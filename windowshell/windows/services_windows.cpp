// The Windows set of desktop services.
#include "windows_services.hpp"

namespace tavrin::shell::windows_desktop {

// Builds each desktop service through its own factory and returns the set by value. Only the HTTP
// client takes post, which is moved into it and must not be used here afterwards.
SystemServices make_services(std::function<void(std::function<void()>)> post) {
    SystemServices services;
    services.instance_lock = make_instance_lock();
    services.schemes = make_scheme_registrar();
    services.login_item = make_login_item();
    services.url_opener = make_url_opener();
    services.save_dialog = make_save_dialog();
    services.launcher = make_process_launcher();
    services.http = make_http_client(std::move(post));
    services.installer = make_update_installer();
    return services;
}

}  // namespace tavrin::shell::windows_desktop

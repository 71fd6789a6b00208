#pragma once
// The Linux implementations of the desktop-service seams (system_services.hpp).
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tavrin/windowshell/platform.hpp"
#include "tavrin/windowshell/system_services.hpp"

namespace tavrin::shell::linux_desktop {

// Where the user's desktop files live; tests point them at temporary folders.
using FolderSource = std::function<std::filesystem::path()>;
FolderSource user_data_home();    // $XDG_DATA_HOME, ~/.local/share
FolderSource user_config_home();  // $XDG_CONFIG_HOME, ~/.config

std::unique_ptr<InstanceLock> make_instance_lock();
// A `.desktop` entry per scheme with MimeType=x-scheme-handler/<scheme>, made the default handler
// in mimeapps.list.
std::unique_ptr<SchemeRegistrar> make_scheme_registrar(FolderSource data_home, FolderSource config_home);
// An XDG autostart entry under <config home>/autostart.
std::unique_ptr<LoginItem> make_login_item(FolderSource config_home);
std::unique_ptr<UrlOpener> make_url_opener();
std::unique_ptr<SaveDialog> make_save_dialog();
std::unique_ptr<ProcessLauncher> make_process_launcher();
std::unique_ptr<HttpClient> make_http_client();
std::unique_ptr<UpdateInstaller> make_update_installer();

SystemServices make_services();

// Opens a file handle; null with `error` set when the file cannot be opened.
std::unique_ptr<OpenFile> open_file(const std::filesystem::path& path, const OpenOptions& options, std::string& error);

// Desktop-entry text helpers.
// The Exec value: every argument quoted by the desktop-entry rules, then escaped as a string value.
// Throws ShellError for text a desktop entry cannot carry (control characters).
std::string exec_value(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                       std::string_view field_code = {});
// A plain string value (Name=…): backslash and control characters escaped.
std::string string_value(std::string_view text);
// mimeapps.list with `mime` handled by `desktop_id` by default; other lines stay as they are.
std::string with_default_handler(std::string_view mimeapps, std::string_view mime, std::string_view desktop_id);
// Writes a file whole or not at all (a temporary file renamed into place); throws ShellError.
void write_file_atomically(const std::filesystem::path& file, std::string_view text, unsigned mode = 0644);

}  // namespace tavrin::shell::linux_desktop

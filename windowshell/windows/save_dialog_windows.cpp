// The native save dialog (the common "Save As" box), modal over the window that asked.
#include "windows_services.hpp"

#include <commdlg.h>

#include "tavrin/windowshell/platform.hpp"

namespace tavrin::shell::windows_desktop {
namespace {

// Turns the options into the strings GetSaveFileNameW reads, shows the box and blocks until it
// closes. done is then called before show() returns, with the chosen path or nothing. The dialog
// structure only points to the local strings, so they must live until the call is over.
class CommonSaveDialog final : public SaveDialog {
public:
    void show(NativeWindow* parent, const SaveDialogOptions& options,
              std::function<void(std::optional<std::filesystem::path>)> done) override {
        // "Name\0*.a;*.b\0…\0\0"
        std::wstring filter;
        for (const auto& [name, extensions] : options.filters) {
            std::wstring patterns;
            for (const auto& extension : extensions) {
                if (!patterns.empty()) patterns += L";";
                patterns += L"*." + widen(extension);
            }
            if (patterns.empty()) patterns = L"*.*";
            // The NUL is added as a character, since a literal L"\0" would append nothing.
            // "Images" with png and jpg becomes Images\0*.png;*.jpg\0.
            filter += widen(name) + L'\0' + patterns + L'\0';
        }
        if (!filter.empty()) filter += L'\0';

        std::wstring initial_folder;
        // Both input and output: the box starts with this name and writes the chosen path over it.
        std::vector<wchar_t> file(32768, L'\0');
        if (options.default_path) {
            const std::filesystem::path path(widen(*options.default_path));
            std::wstring name = path.filename().wstring();
            if (path.has_parent_path()) initial_folder = path.parent_path().wstring();
            // Strictly shorter, so a terminating NUL remains; a longer name is left out and the
            // field starts empty.
            if (name.size() < file.size()) std::copy(name.begin(), name.end(), file.begin());
        }
        const std::wstring title = options.title ? widen(*options.title) : std::wstring();
        std::wstring default_extension;
        // Only the first filter's first extension is added to a name typed without one.
        if (!options.filters.empty() && !options.filters.front().second.empty()) {
            default_extension = widen(options.filters.front().second.front());
        }

        OPENFILENAMEW dialog{};
        dialog.lStructSize = sizeof dialog;
        dialog.hwndOwner = parent ? static_cast<HWND>(parent->system_handle()) : nullptr;
        dialog.lpstrFilter = filter.empty() ? nullptr : filter.c_str();
        dialog.lpstrFile = file.data();
        dialog.nMaxFile = static_cast<DWORD>(file.size());
        dialog.lpstrInitialDir = initial_folder.empty() ? nullptr : initial_folder.c_str();
        dialog.lpstrTitle = title.empty() ? nullptr : title.c_str();
        dialog.lpstrDefExt = default_extension.empty() ? nullptr : default_extension.c_str();
        dialog.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_EXPLORER;
        if (!GetSaveFileNameW(&dialog)) {
            done(std::nullopt);  // cancelled (or the dialog failed): nothing was chosen
            return;
        }
        // Built from the pointer, so the path ends at the first NUL, not after all 32768
        // characters.
        done(std::filesystem::path(std::wstring(file.data())));
    }
};

}  // namespace

std::unique_ptr<SaveDialog> make_save_dialog() { return std::make_unique<CommonSaveDialog>(); }

}  // namespace tavrin::shell::windows_desktop

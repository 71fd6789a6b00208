/*
 * Finds out whether WebView2 can be used and supplies what starting it takes. load_webview2
 * resolves the loader's entry points and asks for a runtime version; an empty result means it
 * cannot be used, and show_runtime_missing offers the user a download link.
 * new_environment_options makes the object from which the web view reads its arguments, language
 * and minimum version.
 */
#include "webview2_runtime.hpp"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <string>

#include "webview2_com.hpp"

namespace tavrin::shell::windows_desktop {
namespace {

// The features share one switch, parted by commas; a space would end the list.
constexpr const wchar_t* kBrowserArguments = L"--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection";
// Spliced into a quoted href below, so it must not contain a double quote.
constexpr const wchar_t* kRuntimeDownload = L"https://developer.microsoft.com/en-us/microsoft-edge/webview2/";

HRESULT copy_out(const std::wstring& text, LPWSTR* value) {
    if (!value) return E_POINTER;
    *value = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
    if (!*value) return E_OUTOFMEMORY;
    std::copy(text.c_str(), text.c_str() + text.size() + 1, *value);
    return S_OK;
}

// The browser arguments and the user's interface language.
class EnvironmentOptions final
    : public ComObject<EnvironmentOptions, wv::ICoreWebView2EnvironmentOptions, wv::kIidEnvironmentOptions> {
public:
    EnvironmentOptions() {
        wchar_t locale[LOCALE_NAME_MAX_LENGTH] = {};
        // Zero means failure, and language_ then stays empty.
        if (GetUserDefaultLocaleName(locale, LOCALE_NAME_MAX_LENGTH) > 0) language_ = locale;
    }
    HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override {
        return copy_out(kBrowserArguments, value);
    }
    // The options are fixed at construction, so the setters refuse.
    HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override { return copy_out(language_, value); }
    HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override {
        return copy_out(L"86.0.616.0", value);  // the oldest runtime with every interface used here
    }
    HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* value) override {
        if (!value) return E_POINTER;
        *value = FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL) override { return E_NOTIMPL; }

private:
    std::wstring language_;
};

}  // namespace

// The loader DLL beside the program, and an installed runtime.
std::optional<Loader> load_webview2() {
    Loader loader;
    loader.module = LoadLibraryW(L"WebView2Loader.dll");
    if (!loader.module) return std::nullopt;
    loader.create = reinterpret_cast<wv::CreateEnvironmentWithOptions>(
        reinterpret_cast<void*>(GetProcAddress(loader.module, "CreateCoreWebView2EnvironmentWithOptions")));
    loader.version = reinterpret_cast<wv::GetAvailableBrowserVersionString>(
        reinterpret_cast<void*>(GetProcAddress(loader.module, "GetAvailableCoreWebView2BrowserVersionString")));
    if (!loader.create || !loader.version) return std::nullopt;
    CoString version;
    // A null folder asks for the installed runtime instead of one in a given directory.
    if (FAILED(loader.version(nullptr, &version.text)) || !version.text) return std::nullopt;
    return loader;
}

void show_runtime_missing() {
    TASKDIALOGCONFIG dialog{};
    dialog.cbSize = sizeof dialog;
    dialog.dwFlags = TDF_ENABLE_HYPERLINKS | TDF_SIZE_TO_CONTENT;
    dialog.dwCommonButtons = TDCBF_OK_BUTTON;
    dialog.pszWindowTitle = L"Tavrin AI";
    dialog.pszMainIcon = TD_ERROR_ICON;
    dialog.pszMainInstruction = L"The WebView2 Runtime is missing";
    // Needs a name because pszContent only points into it, and the dialog reads it until
    // TaskDialogIndirect returns.
    const std::wstring content =
        std::wstring(L"Tavrin AI needs the Microsoft Edge WebView2 Runtime. Install it from <a href=\"") +
        kRuntimeDownload + L"\">the download page</a> and start the application again.";
    dialog.pszContent = content.c_str();
    // Captures nothing, as it must convert to a plain function pointer. For a clicked link, lparam
    // points to its href.
    dialog.pfCallback = [](HWND, UINT notification, WPARAM, LPARAM lparam, LONG_PTR) -> HRESULT {
        if (notification == TDN_HYPERLINK_CLICKED) {
            ShellExecuteW(nullptr, L"open", reinterpret_cast<LPCWSTR>(lparam), nullptr, nullptr, SW_SHOWNORMAL);
        }
        return S_OK;
    };
    TaskDialogIndirect(&dialog, nullptr, nullptr, nullptr);
}

// The count starts at one, so the caller owns that reference and must release it.
wv::ICoreWebView2EnvironmentOptions* new_environment_options() { return new EnvironmentOptions(); }

}  // namespace tavrin::shell::windows_desktop

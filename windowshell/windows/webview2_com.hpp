#pragma once
// COM pieces the WebView2 window is built from: strings and references the web view hands out,
// the reference counting of objects handed to it, and completion and event handlers around a function.
#include <atomic>
#include <functional>
#include <string>

#include "webview2_interfaces.hpp"

namespace tavrin::shell::windows_desktop {

namespace wv = webview2;

// A string the web view allocated.
struct CoString {
    LPWSTR text = nullptr;
    ~CoString() { CoTaskMemFree(text); }
    std::wstring value() const { return text ? std::wstring(text) : std::wstring(); }
};

template <class T>
struct ComRef {
    T* ptr = nullptr;
    ComRef() = default;
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    ~ComRef() { reset(); }
    void reset(T* value = nullptr) {
        if (ptr) ptr->Release();
        ptr = value;
    }
    T** out() {
        reset();
        return &ptr;
    }
    T* operator->() const { return ptr; }
    explicit operator bool() const { return ptr != nullptr; }
};

// The IUnknown part of an object this program hands to the web view: one interface, counted
// references, deleted with the last one. `Self` is the final class, so no virtual destructor is needed.
template <class Self, class Interface, const IID& Id>
class ComObject : public Interface {
public:
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, Id)) {
            *out = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) delete static_cast<Self*>(this);
        return left;
    }

protected:
    ComObject() = default;
    ~ComObject() = default;

private:
    std::atomic<ULONG> references_{1};
};

// A completion or event handler around a function.
template <class Interface, const IID& Id, class... Args>
class Handler final : public ComObject<Handler<Interface, Id, Args...>, Interface, Id> {
public:
    explicit Handler(std::function<HRESULT(Args...)> body) : body_(std::move(body)) {}
    HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return body_ ? body_(args...) : S_OK; }

private:
    std::function<HRESULT(Args...)> body_;
};

using EnvironmentCompleted = Handler<wv::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                                     wv::kIidEnvironmentCompleted, HRESULT, wv::ICoreWebView2Environment*>;
using ControllerCompleted = Handler<wv::ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                                    wv::kIidControllerCompleted, HRESULT, wv::ICoreWebView2Controller*>;
using ScriptCompleted =
    Handler<wv::ICoreWebView2ExecuteScriptCompletedHandler, wv::kIidExecuteScriptCompleted, HRESULT, LPCWSTR>;
using AddScriptCompleted = Handler<wv::ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
                                   wv::kIidAddScriptCompleted, HRESULT, LPCWSTR>;
using ResourceRequested = Handler<wv::ICoreWebView2WebResourceRequestedEventHandler, wv::kIidWebResourceRequested,
                                  wv::ICoreWebView2*, wv::ICoreWebView2WebResourceRequestedEventArgs*>;
using NavigationStarting = Handler<wv::ICoreWebView2NavigationStartingEventHandler, wv::kIidNavigationStarting,
                                   wv::ICoreWebView2*, wv::ICoreWebView2NavigationStartingEventArgs*>;
using NavigationCompleted = Handler<wv::ICoreWebView2NavigationCompletedEventHandler, wv::kIidNavigationCompleted,
                                    wv::ICoreWebView2*, wv::ICoreWebView2NavigationCompletedEventArgs*>;
using NewWindowRequested = Handler<wv::ICoreWebView2NewWindowRequestedEventHandler, wv::kIidNewWindowRequested,
                                   wv::ICoreWebView2*, wv::ICoreWebView2NewWindowRequestedEventArgs*>;

}  // namespace tavrin::shell::windows_desktop

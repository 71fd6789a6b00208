// Text, path and registry helpers of the Windows back end.
#include <cwctype>

#include "tavrin/windowshell/error.hpp"
#include "windows_services.hpp"

namespace tavrin::shell::windows_desktop {

// Converts between UTF-8 and UTF-16 and builds the path, command-line and registry helpers on top
// of that. Text from the rest of the program is UTF-8 and is widened just before a system call,
// while system messages and names are narrowed for error texts. Path helpers hand back their input
// when no equivalent ordinary form exists. The registry helpers throw ShellError with the system's
// description, whereas module_path reports failure as an empty optional.
std::wstring widen(std::string_view utf8) {
    // The conversion call treats a length of 0 as an error, so empty text is answered here.
    if (utf8.empty()) return {};
    // The first call only measures, the second fills. Without MB_ERR_INVALID_CHARS bad bytes do
    // not fail the call but become U+FFFD. The explicit length means no terminator is counted.
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), size);
    return out;
}

std::string narrow(std::wstring_view utf16) {
    if (utf16.empty()) return {};
    // Measures first, as in widen; with no flags set, a lone surrogate becomes U+FFFD in the
    // output.
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), out.data(), size, nullptr, nullptr);
    return out;
}

bool is_valid_utf16(std::wstring_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            // A high surrogate counts only with a low one right behind it, such as D83D DE00. The
            // bounds check must come first, since a high surrogate can be the last unit.
            if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

std::string describe_error(DWORD code) {
    wchar_t* buffer = nullptr;
    // With ALLOCATE_BUFFER the system stores the address of its own buffer in the pointer, hence
    // the cast and the LocalFree below. IGNORE_INSERTS leaves marks such as %1 alone, as no
    // arguments are passed for them.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
        MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = length ? std::wstring(buffer, length) : L"";
    if (buffer) LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) text.pop_back();
    // On an English system code 5 gives "Access is denied. (os error 5)"; a code without a message
    // still shows its number.
    std::string out = text.empty() ? "unknown error" : narrow(text);
    return out + " (os error " + std::to_string(code) + ")";
}

namespace {

bool is_reserved_name(std::wstring_view component) {
    // The device names keep their meaning with any extension ("CON.txt").
    std::wstring base(component.substr(0, component.find(L'.')));
    while (!base.empty() && base.back() == L' ') base.pop_back();
    for (wchar_t& c : base) c = static_cast<wchar_t>(std::towupper(c));
    static const wchar_t* const kNames[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
    for (const wchar_t* name : kNames)
        if (base == name) return true;
    // Exactly four characters: "com1.log" is reduced to COM1 and is reserved, while COM10 has five
    // and is an ordinary name.
    if (base.size() == 4 && (base.starts_with(L"COM") || base.starts_with(L"LPT")) && base[3] >= L'0' &&
        base[3] <= L'9') {
        return true;
    }
    return false;
}

// Every component survives the ordinary form's normalisation unchanged.
bool survives_normalisation(std::wstring_view rest) {
    if (rest.find(L'/') != std::wstring_view::npos) return false;
    std::size_t start = 0;
    // The <= lets start equal the size after a trailing backslash: "a\" yields "a" and then an
    // empty last component, which is accepted.
    while (start <= rest.size()) {
        const std::size_t end = std::min(rest.find(L'\\', start), rest.size());
        const std::wstring_view component = rest.substr(start, end - start);
        if (component.empty()) {
            if (end != rest.size()) return false;  // "a\\b": an empty component in the middle
        } else {
            if (component == L"." || component == L"..") return false;
            if (component.back() == L'.' || component.back() == L' ') return false;
            if (is_reserved_name(component)) return false;
        }
        if (end == rest.size()) break;
        start = end + 1;
    }
    return true;
}

bool is_drive_letter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

}  // namespace

// Drops the prefix only if the shorter path names the same file; in every other case the input
// comes back unchanged. It builds a candidate from the share or drive form and then checks its
// length and each component.
std::wstring ordinary_path(std::wstring_view path) {
    constexpr std::wstring_view kVerbatim = L"\\\\?\\";
    constexpr std::wstring_view kVerbatimUnc = L"\\\\?\\UNC\\";
    if (!path.starts_with(kVerbatim)) return std::wstring(path);
    std::wstring candidate;
    std::wstring_view rest;
    // The prefix is compared without regard to case, so "unc" matches too. The length check comes
    // first to keep the comparison inside the view.
    if (path.size() >= kVerbatimUnc.size() && _wcsnicmp(path.data(), kVerbatimUnc.data(), kVerbatimUnc.size()) == 0) {
        rest = path.substr(kVerbatimUnc.size());
        // "\\?\UNC\server\share…": a server and a share are needed.
        const auto server_end = rest.find(L'\\');
        if (server_end == 0 || server_end == std::wstring_view::npos || server_end + 1 >= rest.size()) {
            return std::wstring(path);
        }
        candidate = L"\\\\" + std::wstring(rest);
    } else {
        rest = path.substr(kVerbatim.size());
        if (rest.size() < 3 || !is_drive_letter(rest[0]) || rest[1] != L':' || rest[2] != L'\\') {
            return std::wstring(path);  // a volume GUID, GLOBALROOT or a device: no ordinary form
        }
        candidate = std::wstring(rest);
        // The root is cut off, so only the components after "C:\" are checked.
        rest = rest.substr(3);
    }
    // MAX_PATH includes the terminating NUL, so an ordinary path may have at most 259 characters.
    if (candidate.size() >= MAX_PATH || !survives_normalisation(rest)) return std::wstring(path);
    return candidate;
}

std::optional<std::wstring> module_path() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return std::nullopt;
        // A result that fills the whole buffer was cut off, so only a shorter one is complete. The
        // buffer doubles from 260 until it has passed 32768; the last attempt uses 33280.
        if (length < buffer.size()) {
            buffer.resize(length);
            return buffer;
        }
        if (buffer.size() >= 32768) return std::nullopt;
        buffer.resize(buffer.size() * 2);
    }
}

std::wstring quote_argument(std::wstring_view argument) {
    // An empty argument needs its quotes, or it would vanish from the command line.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring_view::npos) {
        return std::wstring(argument);
    }
    // Backslashes count only before a quote: double those, and the run before the closing quote.
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Two backslashes before a quote become 2 * 2 + 1 = 5: four stand for the two, and the
        // fifth escapes the quote. Before any other character the run is written as it was.
        if (c == L'"') out.append(backslashes * 2 + 1, L'\\');
        else out.append(backslashes, L'\\');
        backslashes = 0;
        out.push_back(c);
    }
    out.append(backslashes * 2, L'\\');
    out.push_back(L'"');
    return out;
}

std::wstring command_line(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
    std::wstring line = quote_argument(program.wstring());
    for (const auto& argument : arguments) line += L" " + quote_argument(widen(argument));
    return line;
}

// Reads up to the first NUL but never past size, so the sender need not terminate the text. Null
// data gives an empty string.
std::string hand_over_text(const void* data, std::size_t size) {
    if (!data) return {};
    const char* bytes = static_cast<const char*>(data);
    std::size_t length = 0;
    while (length < size && bytes[length] != '\0') ++length;
    return std::string(bytes, length);
}

RegistryKey create_user_key(const std::wstring& path) {
    HKEY key = nullptr;
    // Opens the key if it exists and creates it otherwise; the returned RegistryKey holds the
    // handle.
    const LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                           KEY_READ | KEY_WRITE, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS) {
        throw ShellError("cannot open HKEY_CURRENT_USER\\" + narrow(path) + ": " +
                         describe_error(static_cast<DWORD>(status)));
    }
    return RegistryKey(key);
}

void set_string_value(const RegistryKey& key, const std::wstring& name, const std::wstring& data) {
    // The size is in bytes and includes the terminator: "ab" gives (2 + 1) * 2 = 6. An empty name
    // sets the key's default value.
    const auto bytes = static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t));
    const LSTATUS status = RegSetValueExW(key.get(), name.empty() ? nullptr : name.c_str(), 0, REG_SZ,
                                          reinterpret_cast<const BYTE*>(data.c_str()), bytes);
    if (status != ERROR_SUCCESS) {
        throw ShellError("cannot set the value " + (name.empty() ? std::string("(default)") : narrow(name)) + ": " +
                         describe_error(static_cast<DWORD>(status)));
    }
}

}  // namespace tavrin::shell::windows_desktop

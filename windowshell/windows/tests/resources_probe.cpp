// Reads the resources and the marker section of a built executable back and checks them.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "windows_services.hpp"

namespace {

namespace wd = tavrin::shell::windows_desktop;

// Compares an executable's resources, version block and section table with fixed expected values.
// resources() loads the file as data for the icon and manifest checks, then unloads it; the
// version and marker checks open the file again by its path. Each result goes through check(),
// which prints a line and counts failures in this shared counter. A failed check does not stop the
// later groups, and the counter decides the exit code at the end.
int failures = 0;

void check(bool ok, const std::string& what) {
    std::printf("%s %s\n", ok ? "PASS" : "FAIL:", what.c_str());
    if (!ok) ++failures;
}

std::string hex(DWORD value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%lX", static_cast<unsigned long>(value));
    return text;
}

#pragma pack(push, 2)
// The layout of one entry in an icon group resource, 14 bytes long. Without the packing of 2 the
// compiler would pad it to 16, and each entry after the first would be read from the wrong offset.
struct GroupIconEntry {
    BYTE width, height, colors, reserved;
    WORD planes, bits;
    DWORD bytes;
    WORD id;
};
#pragma pack(pop)

// Copies a resource into `out` and returns its address, or null if the lookup finds nothing, in
// which case `out` is unchanged. The copy stays valid after the module is freed.
const std::vector<std::uint8_t>* resource(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language,
                                          std::vector<std::uint8_t>& out) {
    HRSRC found = FindResourceExW(module, type, name, language);
    if (!found) return nullptr;
    HGLOBAL loaded = LoadResource(module, found);
    const auto* data = static_cast<const std::uint8_t*>(LockResource(loaded));
    out.assign(data, data + SizeofResource(module, found));
    return &out;
}

void check_icons(HMODULE module) {
    const WORD english = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
    std::vector<std::uint8_t> group;
    if (!resource(module, RT_GROUP_ICON, MAKEINTRESOURCEW(32512), english, group)) {
        check(false, "icon group 32512, language 1033");
        return;
    }
    WORD count = 0;
    // The group starts with three 16-bit fields, the last of which is the image count, so the
    // count is at byte 4 and the entries begin at byte 6. The second entry is at 6 + 14 = 20.
    std::memcpy(&count, group.data() + 4, 2);
    check(count == 6, "icon group holds six images (" + std::to_string(count) + ")");
    const int sizes[] = {32, 16, 24, 48, 64, 256};
    // The second bound keeps the index inside `sizes` when the group holds more images than
    // expected; the count check has then already failed.
    for (WORD i = 0; i < count && i < 6; ++i) {
        GroupIconEntry entry;
        std::memcpy(&entry, group.data() + 6 + i * sizeof entry, sizeof entry);
        // The width is a single byte and cannot hold 256, so the format writes 0 for it.
        const int size = entry.width == 0 ? 256 : entry.width;
        std::vector<std::uint8_t> image;
        const bool present = resource(module, RT_ICON, MAKEINTRESOURCEW(entry.id), english, image) != nullptr;
        const bool png = present && image.size() > 8 && std::memcmp(image.data(), "\x89PNG\r\n\x1a\n", 8) == 0;
        // Order matters: the entry at index 0 must have id 1 and 32 px, the one at index 5 id 6
        // and 256 px.
        check(entry.id == i + 1 && size == sizes[i] && entry.bits == 32 && png,
              "icon " + std::to_string(i + 1) + ": id " + std::to_string(entry.id) + ", " + std::to_string(size) +
                  " px, " + std::to_string(entry.bits) + " bits, " + (png ? "PNG" : "not PNG"));
    }
}

void check_manifest(HMODULE module) {
    std::vector<std::uint8_t> manifest;
    if (!resource(module, RT_MANIFEST, MAKEINTRESOURCEW(1), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), manifest)) {
        check(false, "manifest 1, language 1033");
        return;
    }
    const std::string text(manifest.begin(), manifest.end());
    // Plain text searches, so the version attribute must be spelled exactly so, with double quotes
    // and no spaces.
    check(text.find("Microsoft.Windows.Common-Controls") != std::string::npos &&
              text.find("version=\"6.0.0.0\"") != std::string::npos &&
              text.find("6595b64144ccf1df") != std::string::npos,
          "manifest names Common-Controls 6.0.0.0");
    check(text.find("requestedExecutionLevel") == std::string::npos && text.find("dpiAware") == std::string::npos &&
              text.find("supportedOS") == std::string::npos,
          "manifest has no execution level, DPI awareness or OS list");
}

void check_version(const std::wstring& exe) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(exe.c_str(), &ignored);
    std::vector<std::uint8_t> block(size);
    // A size of 0 means no version data and skips the second call. The pointers VerQueryValueW
    // returns below lead into `block`, which must outlive them.
    if (!size || !GetFileVersionInfoW(exe.c_str(), 0, size, block.data())) {
        check(false, "version block");
        return;
    }
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length);
    // Each half packs two 16-bit numbers: 0x00000001 is 0.1 and 0x00040000 is 4.0, together
    // 0.1.4.0.
    check(fixed && fixed->dwFileVersionMS == 0x00000001 && fixed->dwFileVersionLS == 0x00040000,
          "file version 0.1.4.0");
    check(fixed && fixed->dwProductVersionMS == 0x00000001 && fixed->dwProductVersionLS == 0x00040000,
          "product version 0.1.4.0");
    check(fixed && fixed->dwFileFlagsMask == 0x3F && fixed->dwFileFlags == 0 && fixed->dwFileOS == 0x40004 &&
              fixed->dwFileType == 1 && fixed->dwFileSubtype == 0 && fixed->dwFileDateMS == 0 &&
              fixed->dwFileDateLS == 0,
          "flags mask 0x3F, flags 0, OS " + (fixed ? hex(fixed->dwFileOS) : std::string("?")) + ", type 1, no date");
    WORD* translation = nullptr;
    VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &length);
    // One language and code page pair takes 4 bytes, so a longer value would mean further
    // translations.
    check(translation && length == 4 && translation[0] == 0 && translation[1] == 0x04B0,
          "one translation: language 0x0000, code page 0x04B0");
    const std::pair<const wchar_t*, const char*> expected[] = {{L"FileVersion", "0.1.4"},
                                                               {L"ProductVersion", "0.1.4"},
                                                               {L"ProductName", "Tavrin AI"},
                                                               {L"FileDescription", "Tavrin AI"},
                                                               {L"CompanyName", "tavrin"}};
    for (const auto& [name, value] : expected) {
        wchar_t* text = nullptr;
        // The table name is the translation pair in hexadecimal: language 0000, then code page
        // 04b0.
        const std::wstring path = std::wstring(L"\\StringFileInfo\\000004b0\\") + name;
        const bool found = VerQueryValueW(block.data(), path.c_str(), reinterpret_cast<void**>(&text), &length);
        const std::string got = found && text ? wd::narrow(text) : "(missing)";
        check(got == value, wd::narrow(name) + " = \"" + got + "\"");
    }
    for (const wchar_t* absent : {L"LegalCopyright", L"Comments", L"InternalName", L"OriginalFilename"}) {
        wchar_t* text = nullptr;
        const std::wstring path = std::wstring(L"\\StringFileInfo\\000004b0\\") + absent;
        // Passes when the lookup fails: these strings must be absent, not merely empty.
        check(!VerQueryValueW(block.data(), path.c_str(), reinterpret_cast<void**>(&text), &length),
              "no " + wd::narrow(absent));
    }
}

void check_marker(const std::wstring& exe) {
    std::ifstream in(std::filesystem::path(exe), std::ios::binary);
    const std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The next read takes bytes 0x3C to 0x3F, so at least 0x40 are needed. A file that could not
    // be opened gives an empty vector and ends here too.
    if (file.size() < 0x40) {
        check(false, "readable executable");
        return;
    }
    LONG header = 0;
    // A PE file stores the offset of its NT headers here.
    std::memcpy(&header, file.data() + 0x3C, 4);
    IMAGE_NT_HEADERS64 nt;
    std::memcpy(&nt, file.data() + header, sizeof nt);
    // The section table follows the optional header, whose size is read from the file. With
    // headers at 0x80 and an optional header of 0xF0 bytes it starts at 0x80 + 0x18 + 0xF0 =
    // 0x188.
    const auto* sections = reinterpret_cast<const IMAGE_SECTION_HEADER*>(
        file.data() + header + offsetof(IMAGE_NT_HEADERS64, OptionalHeader) + nt.FileHeader.SizeOfOptionalHeader);
    check(nt.OptionalHeader.Subsystem == IMAGE_SUBSYSTEM_WINDOWS_GUI, "graphical subsystem");
    bool found = false;
    for (WORD i = 0; i < nt.FileHeader.NumberOfSections; ++i) {
        const char* name = reinterpret_cast<const char*>(sections[i].Name);
        // A section name fills up to 8 bytes and may lack a terminator, hence the limit. The seven
        // characters and their NUL are compared, so a longer name with this beginning does not
        // match.
        if (std::strncmp(name, ".tvbndl", 8) != 0) continue;
        found = true;
        const bool writable = sections[i].Characteristics & IMAGE_SCN_MEM_WRITE;
        // VirtualSize is the size in use; the raw size in the file is rounded up to the file
        // alignment.
        check(sections[i].Misc.VirtualSize == 16 && writable,
              "marker section .tvbndl: " + std::to_string(sections[i].Misc.VirtualSize) + " bytes, " +
                  (writable ? "writable" : "read-only"));
    }
    if (!found) check(false, "marker section .tvbndl");
}

}  // namespace

// args[1] is the mode that main() inserts and args[2] the executable. Returns 2 if the path is
// missing, 1 if the file does not load or a check fails, and 0 otherwise.
int resources(const std::vector<std::string>& args) {
    if (args.size() < 3) return 2;
    const std::wstring exe = wd::widen(args[2]);
    // Mapped as data, so none of the program's code runs.
    HMODULE module = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!module) {
        check(false, "load " + args[2] + ": " + wd::describe_error(GetLastError()));
        return 1;
    }
    check_icons(module);
    check_manifest(module);
    FreeLibrary(module);
    check_version(exe);
    check_marker(exe);
    std::printf("%s\n", failures ? "RESOURCES FAILED" : "RESOURCES PASSED");
    return failures ? 1 : 0;
}

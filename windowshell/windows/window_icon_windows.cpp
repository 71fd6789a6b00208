/*
 * Turns a buffer of RGBA pixels into a Win32 icon with transparency, or returns null if there are
 * no pixels or the bitmap can't be made; the caller owns the icon.
 */
#include "window_icon_windows.hpp"

#include <cstdint>

namespace tavrin::shell::windows_desktop {

HICON make_icon(const config::WindowIcon& icon) {
    if (!icon.rgba || icon.width == 0 || icon.height == 0) return nullptr;
    BITMAPV5HEADER header{};
    header.bV5Size = sizeof header;
    header.bV5Width = static_cast<LONG>(icon.width);
    header.bV5Height = -static_cast<LONG>(icon.height);  // top-down rows
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    // Red sits in the third byte in memory, so the loop below swaps red and blue: opaque red FF 00
    // 00 FF becomes 00 00 FF FF.
    header.bV5RedMask = 0x00FF0000;
    header.bV5GreenMask = 0x0000FF00;
    header.bV5BlueMask = 0x000000FF;
    header.bV5AlphaMask = 0xFF000000;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP color = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    if (!color) return nullptr;
    auto* out = static_cast<std::uint8_t*>(bits);
    for (std::size_t i = 0; i < std::size_t{icon.width} * icon.height; ++i) {
        out[i * 4 + 0] = icon.rgba[i * 4 + 2];
        out[i * 4 + 1] = icon.rgba[i * 4 + 1];
        out[i * 4 + 2] = icon.rgba[i * 4 + 0];
        out[i * 4 + 3] = icon.rgba[i * 4 + 3];
    }
    HBITMAP mask = CreateBitmap(static_cast<int>(icon.width), static_cast<int>(icon.height), 1, 1, nullptr);
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmColor = color;
    info.hbmMask = mask;
    HICON handle = CreateIconIndirect(&info);
    // The icon has its own copies of both bitmaps, so these are freed whether or not it was made.
    DeleteObject(color);
    DeleteObject(mask);
    return handle;
}

}  // namespace tavrin::shell::windows_desktop

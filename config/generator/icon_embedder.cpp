// Build step: turns the 32 x 32 bundle icon into the default window icon's RGBA bytes.
//   icon_embedder ICON.png OUT.cpp
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>
#include <fstream>
#include <iostream>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: icon_embedder ICON.png OUT.cpp\n";
        return 2;
    }
    GError* error = nullptr;
    GdkPixbuf* icon = gdk_pixbuf_new_from_file(argv[1], &error);
    if (!icon) {
        std::cerr << "icon_embedder: " << error->message << "\n";
        g_error_free(error);
        return 1;
    }
    const int width = gdk_pixbuf_get_width(icon), height = gdk_pixbuf_get_height(icon);
    if (width != 32 || height != 32 || gdk_pixbuf_get_bits_per_sample(icon) != 8) {
        std::cerr << "icon_embedder: the default window icon must be 32 x 32 with 8-bit samples\n";
        return 1;
    }
    GdkPixbuf* rgba = gdk_pixbuf_get_has_alpha(icon) ? g_object_ref(icon) : gdk_pixbuf_add_alpha(icon, FALSE, 0, 0, 0);
    const int stride = gdk_pixbuf_get_rowstride(rgba);
    const guchar* pixels = gdk_pixbuf_read_pixels(rgba);
    std::ofstream out(argv[2], std::ios::trunc);
    out << "// Generated from the 32 x 32 bundle icon; do not edit.\n#include \"tavrin/config/app_context.hpp\"\n\n"
           "namespace tavrin::config {\nnamespace {\nconstexpr std::uint8_t kPixels[4096] = {";
    for (int y = 0; y < 32; ++y) {
        out << "\n   ";
        for (int x = 0; x < 32 * 4; ++x) out << ' ' << static_cast<int>(pixels[y * stride + x]) << ',';
    }
    out << "\n};\n}  // namespace\n\nWindowIcon default_window_icon() { return {kPixels, 32, 32}; }\n\n}  // namespace tavrin::config\n";
    g_object_unref(rgba);
    g_object_unref(icon);
    return out ? 0 : 1;
}

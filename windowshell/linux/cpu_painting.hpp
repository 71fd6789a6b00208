#pragma once
// Where WebKit paints pages: on the GPU through GL (its default), or on the CPU.
#include <filesystem>

namespace tavrin::shell::linux_desktop {

// The environment variable WebKitGTK reads (in this process and the web processes it starts) to
// paint on the CPU.
inline constexpr const char* kCpuPaintingVariable = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";

// Whether `dri` (the kernel's folder of graphics devices) holds a render node this process may
// open. Without one, GL is Mesa's software renderer.
bool has_render_node(const std::filesystem::path& dri);

// Without a render node, "GPU" painting runs emulated on the CPU, and its first frame alone
// (compiling every shader the page needs) takes over a second: pages then paint on the CPU.
// A choice already made in the environment stands. Call before GTK or WebKit start.
void paint_on_cpu_without_gpu(const std::filesystem::path& dri = "/dev/dri");

}  // namespace tavrin::shell::linux_desktop

/*
 * Looks for a graphics render node this process can open and, when there is none, sets WebKit's
 * CPU-painting variable in the process environment.
 */
#include "cpu_painting.hpp"

#include <unistd.h>

#include <cstdlib>
#include <system_error>

namespace tavrin::shell::linux_desktop {

bool has_render_node(const std::filesystem::path& dri) {
    // A missing or unreadable folder ends the loop through the error code, so it counts as no
    // render node instead of throwing.
    std::error_code error;
    for (std::filesystem::directory_iterator it(dri, error), end; !error && it != end; it.increment(error)) {
        const auto name = it->path().filename().string();
        if (name.starts_with("renderD") && ::access(it->path().c_str(), R_OK | W_OK) == 0) return true;
    }
    return false;
}

void paint_on_cpu_without_gpu(const std::filesystem::path& dri) {
    if (!has_render_node(dri)) ::setenv(kCpuPaintingVariable, "1", /*overwrite=*/0);
}

}  // namespace tavrin::shell::linux_desktop

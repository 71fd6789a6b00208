#pragma once
// A window's icon from the application's RGBA image.
#include <windows.h>

#include "tavrin/config/app_context.hpp"

namespace tavrin::shell::windows_desktop {

// A new icon handle (the caller destroys it), or null when there is no image.
HICON make_icon(const config::WindowIcon& icon);

}  // namespace tavrin::shell::windows_desktop

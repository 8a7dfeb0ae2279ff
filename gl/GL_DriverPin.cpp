/*
 * Pins the loaded OpenGL driver libraries in memory: one walk over the loaded objects collects
 * matching paths, then each is opened again.
 */
#include "GL_DriverPin.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

bool isDriverLibrary(const char* path)
{
    static const char* const parts[] = {"/dri/", "libGLX_mesa", "libgallium", "libLLVM", "libglapi", "libEGL_mesa"};
    for (const char* p : parts)
        if (std::strstr(path, p))
            return true;
    return false;
}

} // namespace

void GL_keepDriverLoaded()
{
    std::vector<std::string> libraries;
    // Paths are copied out first, so dlopen runs after the walk has ended.
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* out) {
            // The main program is reported with an empty name and is skipped.
            if (info->dlpi_name && *info->dlpi_name && isDriverLibrary(info->dlpi_name))
                static_cast<std::vector<std::string>*>(out)->push_back(info->dlpi_name);
            return 0;
        },
        &libraries);
    // RTLD_NOLOAD: only what is loaded already; the extra reference with
    // RTLD_NODELETE is never released.
    for (const std::string& path : libraries)
        dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}

#pragma once
// What a GL test drew, read back from the bound framebuffer with
// glReadPixels: RGBA bytes in OpenGL's order (bottom row first, x and y
// counted from the lower left), one pixel or a block.
#include <GL/gl.h>

#include <array>
#include <cstddef>
#include <vector>

using Rgba = std::array<int, 4>;

struct GlPixels
{
    int width = 0;
    int height = 0;
    std::vector<unsigned char> bytes; // 4 per pixel, bottom row first

    Rgba at(int x, int y) const
    {
        const unsigned char* p = &bytes[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
};

inline GlPixels readPixels(int x, int y, int width, int height)
{
    GlPixels px;
    px.width = width;
    px.height = height;
    px.bytes.assign(std::size_t(width) * std::size_t(height) * 4, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, px.bytes.data());
    return px;
}

inline Rgba pixelAt(int x, int y)
{
    return readPixels(x, y, 1, 1).at(0, 0);
}

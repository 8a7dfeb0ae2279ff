#pragma once
// Reads back pixels of the framebuffer bound for drawing in a GL test, as
// 0-255 RGBA, with a comparison that tolerates rasteriser rounding.
#include <GL/gl.h>

#include <array>
#include <cstdlib>
#include <ostream>

struct Rgba
{
    int r = 0, g = 0, b = 0, a = 0;

    // Each channel within tolerance of the other's.
    bool near(const Rgba& o, int tolerance = 3) const
    {
        return std::abs(r - o.r) <= tolerance && std::abs(g - o.g) <= tolerance && std::abs(b - o.b) <= tolerance;
    }
};

inline std::ostream& operator<<(std::ostream& os, const Rgba& c)
{
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

inline Rgba readPixel(int x, int y)
{
    std::array<unsigned char, 4> p{};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    return {p[0], p[1], p[2], p[3]};
}

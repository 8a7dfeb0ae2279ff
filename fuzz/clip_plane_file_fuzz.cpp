// The clip-plane file reader on arbitrary bytes: it must end, take a file
// whole (six planes, finite numbers) or leave the planes as they were, and
// read back what it writes.
#include "FuzzInputFile.h"
#include "PlaneWidgetInCube.h"

#include <cmath>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInputFile::quietStdout();
    const QString path = FuzzInputFile::write("input.slc", data, size);

    PlaneWidgetInCube set;
    set.init_box(10, 6, 4);
    const QString freshPath = FuzzInputFile::folder() + QStringLiteral("/fresh.slc");
    const QString savedPath = FuzzInputFile::folder() + QStringLiteral("/saved.slc");
    set.save(freshPath);
    if (!set.load_planes(path)) {
        // Refused: the planes are the fresh ones still.
        set.save(savedPath);
        QFile a(freshPath), b(savedPath);
        if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly) || a.readAll() != b.readAll())
            __builtin_trap();
        return 0;
    }
    if (set.planes.size() != 6 || set.polygons.size() != 6)
        __builtin_trap();
    for (const CutPlane& p : set.planes)
        for (double e : p.equation)
            if (!std::isfinite(e))
                __builtin_trap();

    set.save(savedPath);
    PlaneWidgetInCube back;
    back.init_box(10, 6, 4);
    if (!back.load_planes(savedPath) || back.planes.size() != 6)
        __builtin_trap();
    return 0;
}

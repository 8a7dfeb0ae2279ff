/*
 * Sorts a file name into a loading route by searching it for the listed extensions, and derives
 * from a name the header name and the directory part that go with it.
 */
#include "FileRoads.h"

#include <initializer_list>

namespace {

struct Row
{
    std::initializer_list<const char*> parts;
    FileRoad road;
};

// Tried from top to bottom, so the row order settles names with two matches: "a.raw.png" holds
// both ".raw" and ".png" and goes to RAW.
const Row kRows[] = {
    {{".dat", ".DAT"}, FileRoad::RAW},
    {{".raw", ".RAW"}, FileRoad::RAW},
    {{".png", ".PNG", ".bmp", ".BMP", ".jpg", ".JPG", ".tif", ".TIF"}, FileRoad::STACK},
    {{".obj", ".OBJ"}, FileRoad::SURFACE},
    {{".slc", ".SLC"}, FileRoad::CLIPPING},
    {{".msr", ".MSR"}, FileRoad::MEASURING},
    {{".tfn", ".TFN"}, FileRoad::TRANSFER8},
    {{".tf2", ".TF2"}, FileRoad::TRANSFER16},
};

} // namespace

FileRoad fileRoad(const QString& name)
{
    for (const Row& row : kRows)
        for (const char* part : row.parts)
            if (name.contains(QLatin1String(part)))
                return row.road;
    return FileRoad::NONE;
}

const char* fileRoadName(FileRoad road)
{
    switch (road) {
    case FileRoad::RAW: return "raw";
    case FileRoad::STACK: return "stack";
    case FileRoad::SURFACE: return "surface";
    case FileRoad::CLIPPING: return "clipping";
    case FileRoad::MEASURING: return "measuring";
    case FileRoad::TRANSFER8: return "transfer8";
    case FileRoad::TRANSFER16: return "transfer16";
    case FileRoad::NONE: break;
    }
    return "none";
}

QString rawHeaderName(const QString& name)
{
    // Cuts by count without looking for a dot: "scan.raw" keeps "scan." and becomes "scan.dat",
    // while a ".dat" name comes back unchanged.
    return name.left(name.size() - 3) + QStringLiteral("dat");
}

QString directoryPart(const QString& path)
{
    const int slash = int(path.lastIndexOf(QLatin1Char('/')));
    return slash < 0 ? QString() : path.left(slash + 1);
}

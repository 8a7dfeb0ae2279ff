#pragma once
// Which road a file name takes into the program (a drop, the command line or
// the default file of the settings), and the names a road derives from it.
// Plain functions, so the table is tested without a window.
#include <QString>

enum class FileRoad {
    NONE,        // matches no row: ignored
    RAW,         // RAW volume (header ".dat" beside ".raw")
    STACK,       // image stack: the directory of the file
    SURFACE,     // OBJ iso-surface
    CLIPPING,    // clipping planes
    MEASURING,   // measurements
    TRANSFER8,   // 8-bit transfer function
    TRANSFER16,  // 16-bit transfer function
};

// The first row whose text occurs anywhere in the name decides (containment,
// case as listed: ".Png" and ".jpeg" match nothing, ".tiff" is a stack).
FileRoad fileRoad(const QString& name);
const char* fileRoadName(FileRoad road);

// The header of a RAW pair: the last three characters replaced by "dat".
QString rawHeaderName(const QString& name);

// Up to and including the last "/"; empty for a name without one.
QString directoryPart(const QString& path);

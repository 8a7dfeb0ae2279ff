#pragma once
// The ".msr" measurement files: the whole measurement list as text, one
// "KEY = value" entry per line, strings in single quotes and Latin-1.
// Reading parses into a fresh list and reports what makes a file unusable;
// the caller replaces its own list only when the read succeeded.
#include "Vector.h"

#include <QByteArray>
#include <QString>

#include <vector>

struct MeasurementList
{
    // Entry i of names, vertices and kinds describes measurement i.
    std::vector<QString> names;
    std::vector<std::vector<Vector>> vertices;
    std::vector<int> kinds; // MeasureDrawMode
    // Plane index (an integer held as a float, -1 none), translation and two
    // rotation angles; entry i belongs to measurement i where it exists.
    std::vector<Vector> planes;

    std::size_t size() const { return names.size(); }
};

namespace MeasurementFile {

// The kind words, with their quotes stripped: "GL_POINTS" .. "GL_SPHERE".
extern const char* const kKindWords[6];

// The file's text. lengths holds one length per measurement; a measurement
// without a plane entry is written with the plane index -1, which the view
// ignores. Numbers are written without exponents, which the reader of old
// never read.
QByteArray write(const MeasurementList& list, const QString& originalFileName,
                 const std::vector<float>& lengths);

// Reads a file's text into out, replacing what it held. On failure returns
// false with a one-line reason in error and leaves out as it was.
bool read(const QByteArray& text, MeasurementList& out, QString& error);

} // namespace MeasurementFile

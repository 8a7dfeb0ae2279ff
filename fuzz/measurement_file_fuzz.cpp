// The ".msr" reader on arbitrary bytes: it must end, keep one name, vertex
// list and kind per measurement, and read back what it writes of it.
#include "MeasurementFile.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    MeasurementList list;
    QString error;
    if (!MeasurementFile::read(text, list, error))
        return 0;
    if (list.vertices.size() != list.size() || list.kinds.size() != list.size() || list.planes.size() > list.size())
        __builtin_trap();
    for (int k : list.kinds)
        if (k < 0 || k > 5)
            __builtin_trap();
    for (const Vector& p : list.planes)
        if (!(p.x >= -1.0f && p.x <= 5.0f))
            __builtin_trap();
    MeasurementList back;
    if (!MeasurementFile::read(MeasurementFile::write(list, QString(), {}), back, error))
        __builtin_trap();
    if (back.size() != list.size())
        __builtin_trap();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (back.vertices[i].size() != list.vertices[i].size() || back.kinds[i] != list.kinds[i])
            __builtin_trap();
    return 0;
}

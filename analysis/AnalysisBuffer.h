#pragma once
// A large scratch array of the analysis (snapshots, labels, union-find
// parents) in a buffer of the volume allocator: zeroed huge pages, so the
// first writes do not fault in every 4 KiB page, which costs more than the
// pass that fills it.
#include "VolumeData.h"

#include <cstddef>

template <class T>
class AnalysisBuffer
{
public:
    AnalysisBuffer() = default;
    ~AnalysisBuffer() { release(); }
    AnalysisBuffer(const AnalysisBuffer&) = delete;
    AnalysisBuffer& operator=(const AnalysisBuffer&) = delete;

    // n zeroed values; false (and empty) when the memory is not there.
    bool allocate(std::size_t n)
    {
        release();
        values = reinterpret_cast<T*>(VolumeData::allocateBuffer(n * sizeof(T)));
        count = values ? n : 0;
        return values != nullptr;
    }
    void release()
    {
        if (values)
            VolumeData::releaseBuffer(values);
        values = nullptr;
        count = 0;
    }
    T* data() { return values; }
    const T* data() const { return values; }
    std::size_t size() const { return count; }
    bool empty() const { return count == 0; }
    T& operator[](std::size_t i) { return values[i]; }
    const T& operator[](std::size_t i) const { return values[i]; }

private:
    T* values = nullptr;
    std::size_t count = 0;
};

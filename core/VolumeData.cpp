#include "VolumeData.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Every buffer carries this header just before the bytes handed out, so one
// release function frees small (heap) and large (mmap) buffers alike.
struct BufferHeader
{
    void* base;        // what to free or unmap
    std::size_t span;  // mapped length; 0 for the heap
    std::uint64_t magic;
    std::uint64_t pad[5]; // keeps the data 64-byte aligned
};
static_assert(sizeof(BufferHeader) == 64, "header keeps the data cache-line aligned");

constexpr std::uint64_t bufferMagic = 0x6b76766f78656c73ull;
constexpr std::size_t hugePage = std::size_t(2) << 20;
// Below this size page faults are cheap and the heap is reused.
constexpr std::size_t mapThreshold = std::size_t(1) << 20;

} // namespace

VolumeData::VolumeData()
{
    std::fill(std::begin(hist16), std::end(hist16), 0.0);
}

VolumeData::~VolumeData()
{
    releaseBuffer(voxels);
    voxels = nullptr;
    releaseSlices16();
}

std::size_t VolumeData::voxelBytes(std::int64_t w, std::int64_t h, std::int64_t d)
{
    if (w <= 0 || h <= 0 || d <= 0)
        return 0;
    // Each factor is checked before multiplying, so nothing overflows.
    if (w > maxVoxelBytes || h > maxVoxelBytes || d > maxVoxelBytes)
        return 0;
    const std::int64_t row = w * 3;
    if (row > maxVoxelBytes || h > maxVoxelBytes / row)
        return 0;
    const std::int64_t slice = row * h;
    if (d > maxVoxelBytes / slice)
        return 0;
    return std::size_t(slice * d);
}

namespace {
std::atomic<std::size_t> allocationLimit{0};
}

void VolumeData::setAllocationLimit(std::size_t bytes)
{
    allocationLimit.store(bytes);
}

unsigned char* VolumeData::allocateBuffer(std::size_t bytes, bool largePages)
{
    if (bytes > std::size_t(maxVoxelBytes) * 2) // 16-bit slices of the largest volume fit
        return nullptr;
    const std::size_t limit = allocationLimit.load(std::memory_order_relaxed);
    if (limit != 0 && bytes > limit)
        return nullptr;
    const std::size_t need = bytes + sizeof(BufferHeader);
    BufferHeader* h = nullptr;
    if (need < mapThreshold) {
        const std::size_t rounded = (need + 63) / 64 * 64;
        void* p = std::aligned_alloc(64, rounded);
        if (!p)
            return nullptr;
        std::memset(p, 0, rounded);
        h = static_cast<BufferHeader*>(p);
        h->base = p;
        h->span = 0;
    } else {
        // Anonymous memory arrives zeroed; the bytes start on a huge page so
        // the kernel can back them with transparent huge pages. The header
        // has a small page of its own before them: written into the first
        // huge page, it would fault in and clear that whole page here, on
        // one thread, before the workers that fill the buffer start.
        const std::size_t smallPage = std::size_t(sysconf(_SC_PAGESIZE));
        const std::size_t span = (bytes + hugePage - 1) / hugePage * hugePage;
        const std::size_t mapped = smallPage + span + hugePage;
        void* p = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            return nullptr;
        const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(p);
        const std::uintptr_t aligned = (start + smallPage + hugePage - 1) / hugePage * hugePage;
        const std::uintptr_t first = aligned - smallPage;
        if (first > start)
            munmap(p, first - start);
        const std::uintptr_t tail = aligned + span;
        const std::uintptr_t end = start + mapped;
        if (end > tail)
            munmap(reinterpret_cast<void*>(tail), end - tail);
        if (largePages)
            madvise(reinterpret_cast<void*>(aligned), span, MADV_HUGEPAGE);
        h = reinterpret_cast<BufferHeader*>(aligned) - 1;
        h->base = reinterpret_cast<void*>(first);
        h->span = smallPage + span;
    }
    h->magic = bufferMagic;
    return reinterpret_cast<unsigned char*>(h + 1);
}

void VolumeData::releaseBuffer(void* buffer)
{
    if (!buffer)
        return;
    BufferHeader* h = static_cast<BufferHeader*>(buffer) - 1;
    if (h->magic != bufferMagic) {
        // Not ours: leaking is safer than freeing a foreign pointer.
        std::fprintf(stderr, "VolumeData::releaseBuffer: buffer not from allocateBuffer\n");
        return;
    }
    h->magic = 0;
    if (h->span)
        munmap(h->base, h->span);
    else
        std::free(h->base);
}

void VolumeData::replaceVoxels(unsigned char* buffer)
{
    if (buffer == voxels)
        return;
    releaseBuffer(voxels);
    voxels = buffer;
}

bool VolumeData::allocateSlices16(int count, std::size_t sliceValues)
{
    if (count <= 0 || sliceValues == 0 || sliceValues > std::size_t(maxVoxelBytes) / std::size_t(count))
        return false;
    // One block for all slices: huge pages and a single allocation to fail.
    auto** array = reinterpret_cast<unsigned short**>(allocateBuffer(sizeof(unsigned short*) * std::size_t(count)));
    auto* block = reinterpret_cast<unsigned short*>(allocateBuffer(sliceValues * std::size_t(count) * 2));
    if (!array || !block) {
        releaseBuffer(array);
        releaseBuffer(block);
        return false;
    }
    for (int i = 0; i < count; ++i)
        array[i] = block + std::size_t(i) * sliceValues;
    releaseSlices16();
    slices16 = array;
    slices16Count = count;
    return true;
}

void VolumeData::releaseSlices16()
{
    if (slices16) {
        releaseBuffer(slices16[0]);
        releaseBuffer(slices16);
    }
    slices16 = nullptr;
    slices16Count = 1;
}

void VolumeData::boundingBox()
{
    int minX = 4096, minY = 4096, minZ = 4096;
    int maxX = -4096, maxY = -4096, maxZ = -4096;
    if (voxels) {
        const unsigned char* v = voxels;
        for (int z = 0; z < depth; ++z)
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x, v += 3) {
                    if (int(v[0]) + v[1] + v[2] == 0)
                        continue;
                    minX = std::min(minX, x);
                    maxX = std::max(maxX, x);
                    minY = std::min(minY, y);
                    maxY = std::max(maxY, y);
                    minZ = std::min(minZ, z);
                    maxZ = std::max(maxZ, z);
                }
    }
    bboxExtent = Int3{maxX - minX, maxY - minY, maxZ - minZ};
    std::printf("min: %d %d %d\n", minX, minY, minZ);
    std::printf("max: %d %d %d\n", maxX, maxY, maxZ);
    std::printf("bb: %d %d %d\n", bboxExtent.x, bboxExtent.y, bboxExtent.z);
}

#include "DeferrableAllocator.h"
#include "Triangle.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using Faces = std::vector<Triangle, DeferrableAllocator<Triangle>>;

// A list of n faces marked 7, emptied but keeping its storage.
Faces emptiedMarked(std::size_t n)
{
    Triangle marked;
    marked.index0 = 7;
    Faces faces(n, marked);
    faces.clear();
    return faces;
}

TEST(DeferrableAllocator, ResizeValueInitialisesOutsideAScope)
{
    Faces faces = emptiedMarked(4);
    faces.resize(4);
    for (const Triangle& t : faces)
        EXPECT_EQ(t.index0, 0);
}

TEST(DeferrableAllocator, ResizeInAScopeLeavesTheStorageAsItWas)
{
    Faces faces = emptiedMarked(4);
    {
        DeferConstruction outer;
        {
            DeferConstruction inner;
        }
        // Still deferred once a nested scope has ended.
        faces.resize(4);
    }
    for (const Triangle& t : faces)
        EXPECT_EQ(t.index0, 7);
    // Construction with a value is never deferred.
    {
        DeferConstruction defer;
        faces.resize(6, Triangle());
    }
    EXPECT_EQ(faces[5].index0, 0);
    // Nor is anything once the scope has ended.
    faces.resize(8);
    EXPECT_EQ(faces[7].index0, 0);
}

TEST(DeferrableAllocator, AScopeDefersOnlyItsOwnThread)
{
    Faces faces = emptiedMarked(4);
    DeferConstruction defer;
    std::thread([&] { faces.resize(4); }).join();
    for (const Triangle& t : faces)
        EXPECT_EQ(t.index0, 0);
}

TEST(DeferrableAllocator, GrowingPastTheCapacityKeepsTheElements)
{
    Faces faces;
    Triangle t;
    t.index1 = 5;
    faces.push_back(t);
    {
        DeferConstruction defer;
        faces.resize(faces.capacity() + 100);
    }
    EXPECT_EQ(faces[0].index1, 5);
}

} // namespace

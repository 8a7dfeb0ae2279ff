// The dispatch table of dropped and command-line names, and the names the
// roads derive from them.
#include "FileRoads.h"

#include <gtest/gtest.h>

// A table of names against the road each must take. Letter case counts: all lower and all upper
// case are recognised, but a mixed spelling such as cells.Dat or slice.Png matches no row and
// gives NONE.
TEST(FileRoads, FirstContainedRowDecides)
{
    // Because a name is searched as a whole, directories count too: run.dat.old/slice001.png holds
    // both .dat and .png and goes to RAW. In the same way .tiff is found through .tif, while .jpeg
    // does not contain .jpg and falls through to NONE.
    const struct
    {
        const char* name;
        FileRoad road;
    } rows[] = {
        {"/data/cells.dat", FileRoad::RAW},
        {"/data/CELLS.DAT", FileRoad::RAW},
        {"/data/cells.raw", FileRoad::RAW},
        {"/data/CELLS.RAW", FileRoad::RAW},
        {"/data/cells.Dat", FileRoad::NONE},
        // Containment, not the ending: the first row wins.
        {"/data/run.dat.old/slice001.png", FileRoad::RAW},
        {"/data/a.raw.d/planes.slc", FileRoad::RAW},
        {"/data/s/slice001.png", FileRoad::STACK},
        {"/data/s/slice001.PNG", FileRoad::STACK},
        {"/data/s/slice001.bmp", FileRoad::STACK},
        {"/data/s/slice001.BMP", FileRoad::STACK},
        {"/data/s/slice001.jpg", FileRoad::STACK},
        {"/data/s/slice001.JPG", FileRoad::STACK},
        {"/data/s/slice001.tif", FileRoad::STACK},
        {"/data/s/slice001.TIF", FileRoad::STACK},
        {"/data/s/slice001.tiff", FileRoad::STACK},
        {"/data/s/slice.jpeg", FileRoad::NONE},
        {"/data/s/slice.Png", FileRoad::NONE},
        {"/data/s/slice.png.obj", FileRoad::STACK},
        {"/data/mesh.obj", FileRoad::SURFACE},
        {"/data/MESH.OBJ", FileRoad::SURFACE},
        {"/data/planes.slc", FileRoad::CLIPPING},
        {"/data/PLANES.SLC", FileRoad::CLIPPING},
        {"/data/m.msr", FileRoad::MEASURING},
        {"/data/M.MSR", FileRoad::MEASURING},
        {"/data/t.tfn", FileRoad::TRANSFER8},
        {"/data/T.TFN", FileRoad::TRANSFER8},
        {"/data/t.tf2", FileRoad::TRANSFER16},
        {"/data/T.TF2", FileRoad::TRANSFER16},
        {"/data/notes.txt", FileRoad::NONE},
        {"", FileRoad::NONE},
    };
    // EXPECT rather than ASSERT, so one wrong row does not hide the others; the name printed tells
    // them apart.
    for (const auto& r : rows)
        EXPECT_EQ(fileRoad(QString::fromLatin1(r.name)), r.road) << r.name;
}

TEST(FileRoads, HeaderAndDirectoryNames)
{
    EXPECT_EQ(rawHeaderName("/d/cells.raw"), "/d/cells.dat");
    EXPECT_EQ(rawHeaderName("/d/cells.dat"), "/d/cells.dat");
    // The new ending is lower case whatever the old one was, so CELLS.RAW leads to CELLS.dat and
    // not to CELLS.DAT.
    EXPECT_EQ(rawHeaderName("/d/CELLS.RAW"), "/d/CELLS.dat");
    // The last three characters, whatever they are.
    EXPECT_EQ(rawHeaderName("/data/run.dat.old/slice001.png"), "/data/run.dat.old/slice001.dat");

    // The slash stays on the directory, so a file name can be appended directly. Without a slash
    // the result is empty, not "." or "/".
    EXPECT_EQ(directoryPart("/data/s/slice001.png"), "/data/s/");
    EXPECT_EQ(directoryPart("/slice.png"), "/");
    EXPECT_EQ(directoryPart("slice.png"), "");
    EXPECT_EQ(directoryPart(""), "");
}

// The surface readers on arbitrary bytes, both dialects: the plain OBJ reader
// of Mesh, and the surface list's reader of its own dialect (which hands plain
// files to the former). Every face kept must name a vertex, the counts must
// match the lists, and a surface the list took must read back from its save.
#include "FuzzInputFile.h"
#include "Mesh.h"
#include "MeshListObject.h"

#include <cstdint>

namespace {

void checkMesh(const Mesh& m)
{
    if (m.numverts < 0 || std::size_t(m.numverts) > m.vertices.size() || m.numfaces < 0 ||
        std::size_t(m.numfaces) > m.faces.size())
        __builtin_trap();
    for (int i = 0; i < m.numfaces; ++i) {
        const Triangle& t = m.faces[std::size_t(i)];
        if (t.index0 < 0 || t.index0 >= m.numverts || t.index1 < 0 || t.index1 >= m.numverts || t.index2 < 0 ||
            t.index2 >= m.numverts)
            __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInputFile::quietStdout();
    const QString path = FuzzInputFile::write("input.obj", data, size);

    Mesh plain;
    if (plain.load_obj(QFile::encodeName(path).constData()))
        checkMesh(plain);

    // Loaded twice: the second entry of the same name gets a new one.
    MeshListObject list;
    if (!list.load(path))
        return 0;
    if (!list.load(path) || list.names.size() != 2 || list.names[0] == list.names[1])
        __builtin_trap();
    const std::size_t n = list.names.size();
    if (list.meshes.size() != n || list.colours.size() != n || list.quality.size() != n ||
        list.values.size() != n || list.smoothSize.size() != n || list.smoothSigma.size() != n ||
        list.clip.size() != n)
        __builtin_trap();
    const Mesh& first = list.meshes[0];
    checkMesh(first);

    // The name read may hold anything; a fixed one keeps the saved file in
    // the scratch folder.
    MeshListObject one;
    one.names.push_back(QStringLiteral("surface"));
    one.colours.push_back(list.colours[0]);
    one.meshes.push_back(std::move(list.meshes[0]));
    one.quality.push_back(list.quality[0]);
    one.values.push_back(list.values[0]);
    one.smoothSize.push_back(list.smoothSize[0]);
    one.smoothSigma.push_back(list.smoothSigma[0]);
    one.clip.push_back(list.clip[0]);
    if (one.save(FuzzInputFile::folder()) != 0)
        __builtin_trap();
    MeshListObject back;
    if (!back.load(FuzzInputFile::folder() + QStringLiteral("/surface.obj")))
        __builtin_trap();
    const Mesh& saved = one.meshes[0];
    const Mesh& reread = back.meshes[0];
    if (reread.numverts != saved.numverts || reread.numfaces != saved.numfaces)
        __builtin_trap();
    return 0;
}

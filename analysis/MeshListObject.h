#pragma once
// The named iso-surfaces behind the 3D view: per surface its name, colour,
// mesh, the extraction parameters it was made with and whether the clipping
// planes cut it. The renderer owns the one list and draws meshes[i] in
// colours[i], clipped when clip[i] is 1; the iso-surface slots of the view
// add, query, change and remove entries by name (the first of that name).
//
// Files: one text file per surface in the program's own OBJ dialect (a
// header of surface parameters, then v, vc, vn and 1-based f lines); load
// also takes plain Wavefront OBJ. Saving shows a progress dialogue with one
// step per written line.
#include "Feedback.h"
#include "GL_Ext_Loader.h"
#include "Mesh.h"
#include "Vector.h"

#include <QString>
#include <string>
#include <vector>

class MeshListObject
{
public:
    MeshListObject();
    ~MeshListObject();
    MeshListObject(const MeshListObject&) = delete;
    MeshListObject& operator=(const MeshListObject&) = delete;

    void clear();
    // Appends an empty mesh for the extractor to fill; add() then gives it
    // its parameters. Its colour and clip slots exist at once (white, 0), so
    // a repaint during the extraction finds an entry for every mesh. The
    // reference lasts until the next change of the list.
    Mesh& new_mesh();
    // Parameters for the mesh of the last new_mesh() (an empty mesh when
    // there is none); hands it glLoader and builds its buffers.
    void add(const QString& name, const Vector& colour, int quality, int value, float size, float sigma, int clip);
    // Outputs of the first entry named name; a name not in the list leaves
    // every output as it was.
    void get(const QString& name, int* quality, int* value, float* size, float* sigma, Vector* colour, int* numverts,
             int* numfaces, int* clip);
    // Position of the changed entry when quality, value, size or sigma
    // changed (its mesh must be extracted again), else -1; -1 and nothing
    // changed for an unknown name.
    int update(const QString& oldName, const QString& name, int quality, int value, float size, float sigma,
               const Vector& colour, int clip);
    void remove(const QString& name);
    // Builds the buffers of every listed mesh in the current context with
    // glLoader: the renderer's initialisation in a new context, after Qt
    // destroyed the one they were built in.
    void build_buffers();

    // Writes every entry to dir + name + ".obj" (dir gets a trailing '/'
    // when it has none). A name holding a path contributes only its last
    // component, without an ".obj" ending. Each file is replaced only once
    // written whole; a cancel keeps that entry's old file and the next entry
    // follows. Returns the number of surfaces that could not be written (one
    // "ERROR" box names them all); the others are written all the same.
    int save(const QString& dir);
    // Reads one file, own dialect or plain OBJ, and appends one entry only
    // when the whole file was read; false (list unchanged) otherwise. A name
    // already in the list gets "_2" (or the next free number) appended.
    bool load(const QString& fileName);

    // The file name save() gives an entry of this name, without dir.
    static QString fileBaseName(const QString& name);
    // name, or name + "_" + the first number from 2 that no entry has.
    QString uniqueName(const QString& name) const;
    // A real as the files hold it: 10 significant digits, fixed notation.
    static std::string formatReal(double v);

    Progress* progress = nullptr; // the dialogue of a running save
    GL_Ext_Loader* glLoader = nullptr;
    std::vector<QString> names;
    std::vector<Vector> colours;
    std::vector<Mesh> meshes;
    std::vector<int> quality;
    std::vector<int> values;
    std::vector<float> smoothSize;
    std::vector<float> smoothSigma;
    std::vector<int> clip;

private:
    int find(const QString& name, const char* missLine) const;
    void build(Mesh& mesh);
};

/*
 * Keeps the surfaces as eight parallel vectors in which one index means one entry, and moves them
 * to and from text files. names.size() counts the finished entries: new_mesh() lets meshes,
 * colours and clip run ahead, and add() brings the other five level again. save() writes each
 * entry through a SafeFile that takes effect on commit; load() parses into a separate Record and
 * changes the list only after the whole text was accepted. Both paths that finish an entry end in
 * build(), which does OpenGL work only when glLoader is set.
 */
#include "MeshListObject.h"

#include "Feedback.h"
#include "InputFile.h"
#include "NumberText.h"
#include "SafeFile.h"
#include "Tokenizer.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <limits>
#include <string>

namespace {

// The shortest statement that adds one vertex, normal or face ("f1 1 1"):
// a count above file size / this cannot be filled by the file.
constexpr long long ShortestStatement = 6;

// Bounds the upper side only, which suffices because the callers pass counts of zero or more:
// 3000000000 becomes 2147483647.
int clampToInt(long long v)
{
    return int(std::min<long long>(v, std::numeric_limits<int>::max()));
}

// Checked before a double is narrowed, since converting a value beyond the float range is
// undefined. NaN and infinity fail, and so does 1e39.
bool fitsFloat(double v)
{
    return std::isfinite(v) && std::fabs(v) <= double(std::numeric_limits<float>::max());
}

bool fitsInt(double v)
{
    return std::isfinite(v) && v > double(std::numeric_limits<int>::min()) - 1.0 &&
           v < double(std::numeric_limits<int>::max()) + 1.0;
}

// One surface as a file describes it, committed to the list only once the
// whole file has been read.
struct Record
{
    // Kept apart from the name itself: a Name line without quoted text still counts as a name, an
    // empty one, and then the file name is not used.
    bool hasName = false;
    QString name;
    // These defaults stand for every header line the file lacks, and for all parameters of a plain
    // OBJ.
    Vector colour{1.0f, 1.0f, 1.0f, 1.0f};
    int quality = 100;
    int value = 50;
    float size = 50.0f;
    float sigma = 50.0f;
    Mesh mesh;
};

} // namespace

// Reals with 10 significant digits, trailing zeros dropped, always in fixed
// notation: the Tokenizer reads no exponent, so 1.5e-05 would come back as
// three tokens. Values that are not finite have no fixed form and are
// written as 0.
std::string MeshListObject::formatReal(double v)
{
    if (!std::isfinite(v))
        return "0";
    if (v == 0.0)
        return std::signbit(v) ? "-0" : "0";
    // Rounding comes first so that a carry is already in the exponent: 9.99999999996 turns into
    // 1.000000000e+01. The rest only moves the decimal point and cannot change a digit.
    const std::string sci = NumberText::format(v, 'e', 9); // d.ddddddddde[+-]xx, rounded once
    std::string digits;
    const char* p = sci.c_str();
    const bool negative = *p == '-';
    if (negative)
        ++p;
    // Gathers the ten digits without their point and stops on the 'e', so the exponent text begins
    // one character further.
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            digits += *p;
    int exponent = 0;
    const char* e = p + 1;
    NumberText::readInt(e, exponent, 10);

    std::string whole, fraction;
    if (exponent >= 0) {
        // For 1234.5 the digits are 1234500000 and the exponent is 3, so four digits form the
        // whole part and 500000 the fraction, later cut to 5.
        const std::size_t intDigits = std::size_t(exponent) + 1;
        if (intDigits >= digits.size()) {
            // The number is longer than its digits: 1e12 needs 13 places, so three zeros are
            // appended to the ten digits.
            whole = digits + std::string(intDigits - digits.size(), '0');
        } else {
            whole = digits.substr(0, intDigits);
            fraction = digits.substr(intDigits);
        }
    } else {
        whole = "0";
        // For 1.5e-05 the exponent -5 gives four zeros before the digits, which ends as 0.000015.
        fraction = std::string(std::size_t(-exponent - 1), '0') + digits;
    }
    // Only the fraction is trimmed, as zeros at the end of the whole part carry value. When
    // nothing remains, the point is left out too.
    while (!fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    std::string out = negative ? "-" : "";
    out += whole;
    if (!fraction.empty())
        out += "." + fraction;
    return out;
}

MeshListObject::MeshListObject() = default;

MeshListObject::~MeshListObject()
{
    // The loader may be gone by now; each mesh deletes its buffers in its
    // own context, if that still exists.
    glLoader = nullptr;
    for (Mesh& m : meshes)
        m.glLoader = nullptr;
    clear();
}

// The list's own glLoader stays set, so surfaces added afterwards still get their buffers.
void MeshListObject::clear()
{
    for (Mesh& m : meshes)
        m.clear();
    names.clear();
    colours.clear();
    meshes.clear();
    quality.clear();
    values.clear();
    smoothSize.clear();
    smoothSigma.clear();
    clip.clear();
}

// Leaves names alone, so find(), save() and build_buffers() pass over this mesh until add() has
// named it.
Mesh& MeshListObject::new_mesh()
{
    meshes.emplace_back();
    colours.emplace_back(1.0f, 1.0f, 1.0f, 1.0f);
    clip.push_back(0);
    return meshes.back();
}

// Without a loader the mesh just keeps its geometry; build_buffers() can upload it once there is
// one.
void MeshListObject::build(Mesh& mesh)
{
    mesh.glLoader = glLoader;
    if (glLoader)
        mesh.build_buffers();
}

// Bounded by names as well as meshes, which leaves out a mesh the extractor may still be filling.
void MeshListObject::build_buffers()
{
    for (std::size_t i = 0; i < names.size() && i < meshes.size(); ++i)
        build(meshes[i]);
}

void MeshListObject::add(const QString& name, const Vector& colour, int q, int value, float size, float sigma, int c)
{
    // Taken before names grows: with two names and three meshes, i is 2, the mesh that waits for
    // its parameters. Its colour and clip slots exist already and are assigned by index, while the
    // other five vectors are appended to.
    const std::size_t i = names.size();
    if (meshes.size() <= i)
        new_mesh();
    names.push_back(name);
    colours[i] = colour;
    quality.push_back(q);
    values.push_back(value);
    smoothSize.push_back(size);
    smoothSigma.push_back(sigma);
    clip[i] = c;
    build(meshes[i]);
}

// Linear search in which the first match wins. missLine picks the trace on stdout: null prints
// every pair compared, otherwise the text is printed once for each entry passed over.
int MeshListObject::find(const QString& name, const char* missLine) const
{
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (!missLine)
            std::printf("%s, %s \n", names[i].toLocal8Bit().constData(), name.toLocal8Bit().constData());
        if (names[i] == name)
            return int(i);
        if (missLine)
            std::printf("%s", missLine);
    }
    return -1;
}

// A null output pointer is skipped, so a caller asks only for the values it needs.
void MeshListObject::get(const QString& name, int* q, int* value, float* size, float* sigma, Vector* colour,
                         int* numverts, int* numfaces, int* c)
{
    const int i = find(name, nullptr);
    if (i < 0)
        return;
    if (size)
        *size = smoothSize[i];
    if (sigma)
        *sigma = smoothSigma[i];
    if (value)
        *value = values[i];
    if (colour)
        *colour = colours[i];
    if (q)
        *q = quality[i];
    if (numverts)
        *numverts = meshes[i].numverts;
    if (numfaces)
        *numfaces = meshes[i].numfaces;
    if (c)
        *c = clip[i];
}

int MeshListObject::update(const QString& oldName, const QString& name, int q, int value, float size, float sigma,
                           const Vector& colour, int c)
{
    const int i = find(oldName, "uh oh\n");
    if (i < 0)
        return -1;
    // Compared before the assignments below overwrite the old values. Name, colour and clip are
    // left out because they do not alter the extracted geometry: a value going from 50 to 60
    // returns the index, a new colour alone returns -1.
    const bool changed = quality[i] != q || values[i] != value || smoothSize[i] != size || smoothSigma[i] != sigma;
    smoothSize[i] = size;
    smoothSigma[i] = sigma;
    colours[i] = colour;
    quality[i] = q;
    values[i] = value;
    names[i] = name;
    clip[i] = c;
    return changed ? i : -1;
}

void MeshListObject::remove(const QString& name)
{
    const auto it = std::find(names.begin(), names.end(), name);
    if (it == names.end())
        return;
    // The same index is erased from all eight vectors, so every later entry, a mesh still waiting
    // for add() included, moves down one place and indices held elsewhere become stale.
    const std::ptrdiff_t i = it - names.begin();
    // Released first, because the erase below moves the later meshes over this slot.
    meshes[i].clear();
    names.erase(names.begin() + i);
    colours.erase(colours.begin() + i);
    meshes.erase(meshes.begin() + i);
    quality.erase(quality.begin() + i);
    values.erase(values.begin() + i);
    smoothSize.erase(smoothSize.begin() + i);
    smoothSigma.erase(smoothSigma.begin() + i);
    clip.erase(clip.begin() + i);
}

QString MeshListObject::uniqueName(const QString& name) const
{
    if (std::find(names.begin(), names.end(), name) == names.end())
        return name;
    // Ends because the list is finite. With "a" and "a_2" listed, "a" becomes "a_3"; the suffix is
    // added to the name as given, so "a_2" would become "a_2_2".
    for (int n = 2;; ++n) {
        const QString candidate = name + QLatin1Char('_') + QString::number(n);
        if (std::find(names.begin(), names.end(), candidate) == names.end())
            return candidate;
    }
}

QString MeshListObject::fileBaseName(const QString& name)
{
    // Plain-OBJ entries are named by their whole path, and no name may lead
    // the file out of the chosen directory.
    const int cut = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    // lastIndexOf gives -1 for a separator that does not occur, so cut is negative only when
    // neither is there. Such a name is returned whole, even with an ".obj" ending;
    // "/data/head.obj" gives "head".
    if (cut < 0)
        return name;
    QString base = name.mid(cut + 1);
    if (base.endsWith(QLatin1String(".obj"), Qt::CaseInsensitive))
        base.chop(4);
    // Reached by names such as "dir/", "dir/.obj" or "dir/..", which leave nothing usable as a
    // file name.
    if (base.isEmpty() || base == QLatin1String(".") || base == QLatin1String(".."))
        base = QStringLiteral("surface");
    return base;
}

int MeshListObject::save(const QString& dirIn)
{
    QString dir = dirIn;
    // An empty dir stays empty and means the current directory; a slash added to it would mean the
    // root.
    if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    QStringList failed; // "file: cause" of each surface not written
    for (std::size_t e = 0; e < names.size(); ++e) {
        const QString name = dir + fileBaseName(names[e]) + QStringLiteral(".obj");
        std::printf("%s\n", QFile::encodeName(name).constData());
        SafeFile file(name);
        // Reads the cause from file at the moment of the call, so it has to run while this entry's
        // SafeFile exists.
        auto fail = [&] {
            std::printf("ERROR!!!\n");
            failed << file.failureDetails();
        };
        if (!file.open()) {
            fail();
            continue;
        }
        // One buffer for all formatted lines. It still holds the last line after triple() returns,
        // and the vc lines below depend on that.
        std::string line;
        auto put = [&](const std::string& text) { file.write(text.data(), qint64(text.size())); };
        auto triple = [&](const char* key, float x, float y, float z) {
            line.assign(key);
            line += ' ';
            line += formatReal(x);
            line += ' ';
            line += formatReal(y);
            line += ' ';
            line += formatReal(z);
            line += '\n';
            put(line);
        };

        const Mesh& mesh = meshes[e];
        // Counts beyond the lists would write lines that do not exist.
        const auto size = [](std::size_t v) { return clampToInt((long long)std::min<std::size_t>(v, 1ULL << 40)); };
        // Each vertex yields one v and one vn line under a single NumbV, so the shorter of the two
        // lists sets the count. A negative count is written as 0.
        const int n = std::max(0, std::min({mesh.numverts, size(mesh.vertices.size()), size(mesh.normals.size())}));
        const int m = std::max(0, std::min(mesh.numfaces, size(mesh.faces.size())));
        const Vector& col = colours[e];

        // The header goes first because load() sizes its lists on NumbV and NumbF and then fills
        // them from the lines that follow. Latin-1 matches the way load() decodes the name.
        put("Name \"" + std::string(names[e].toLatin1().constData()) + "\"\n");
        triple("Colours", col.x, col.y, col.z);
        put("ISOQuality " + std::to_string(quality[e]) + "\n");
        put("ISOValue " + std::to_string(values[e]) + "\n");
        put("SMOOTHSigma " + formatReal(smoothSigma[e]) + "\n");
        put("SMOOTHSize " + formatReal(smoothSize[e]) + "\n");
        put("NumbV " + std::to_string(n) + "\n");
        put("NumbF " + std::to_string(m) + "\n");

        // With 100 vertices and 200 faces there are 400 steps: v uses 0 to 99, vn 100 to 199 and f
        // 200 to 399. The vc lines take none. The sum is made in long long, as twice a large int
        // would overflow.
        const long long totalSteps = 2LL * n + m;
        std::unique_ptr<Progress> dialog =
            Feedback::startProgress(QStringLiteral("Saving OBJ Files..."), clampToInt(totalSteps));
        progress = dialog.get();
        auto step = [&](long long value) {
            progress->setValue(clampToInt(value));
            return !progress->wasCanceled();
        };

        // go turns false only on a cancel, which then skips the remaining loops. A write failure
        // ends a loop through file.failed() and leaves go true, so the two can be told apart at
        // the end.
        bool go = true;
        for (int j = 0; j < n && (go = step(j)) && !file.failed(); ++j)
            triple("v", mesh.vertices[j].x, mesh.vertices[j].y, mesh.vertices[j].z);
        if (go && n > 0) {
            triple("vc", col.x, col.y, col.z);
            // All vertices share the surface colour, so the line is formatted once and the same
            // text written n - 1 more times.
            for (int j = 1; j < n && !file.failed(); ++j)
                put(line);
        }
        for (int j = 0; go && j < n && (go = step(n + (long long)j)) && !file.failed(); ++j)
            triple("vn", mesh.normals[j].x, mesh.normals[j].y, mesh.normals[j].z);
        for (int j = 0; go && j < m && (go = step(2LL * n + j)) && !file.failed(); ++j) {
            const Triangle& t = mesh.faces[j];
            // Indices are 0-based in memory and 1-based in the file. Adding 1LL widens first, so
            // the largest int does not overflow.
            put("f " + std::to_string(t.index0 + 1LL) + " " + std::to_string(t.index1 + 1LL) + " " +
                std::to_string(t.index2 + 1LL) + "\n");
        }

        // A cancel keeps the old file; so does a failure, which is reported.
        const bool written = go && file.commit();
        progress->setValue(clampToInt(totalSteps));
        // Cleared before the dialogue is destroyed, so the public pointer does not outlive it.
        progress = nullptr;
        dialog.reset();
        if (go && !written)
            fail();
    }
    if (!failed.isEmpty())
        Feedback::showWarning(QStringLiteral("ERROR"),
                              failed.size() == 1 ? QStringLiteral("Could not save a surface.")
                                                 : QStringLiteral("Could not save %1 surfaces.").arg(failed.size()),
                              failed.join(QLatin1Char('\n')));
    return int(failed.size());
}

bool MeshListObject::load(const QString& fileName)
{
    const QByteArray path = QFile::encodeName(fileName);
    QByteArray bytes;
    QString cause;
    if (!InputFile::readText(fileName, InputFile::kSurfaceLimit, bytes, &cause)) {
        std::printf("ERROR!!!\n");
        std::printf("%s: %s\n", path.constData(), cause.toLocal8Bit().constData());
        Feedback::showWarning(QStringLiteral("ERROR"), QStringLiteral("Could not read the surface file."),
                              QDir::toNativeSeparators(fileName) + QStringLiteral(": ") + cause);
        return false;
    }
    std::istringstream in(bytes.toStdString());
    // A file of 600 bytes may announce at most 100 vertices or faces. A larger claim is refused
    // before memory is requested for it.
    const long long maxCount = (long long)bytes.size() / ShortestStatement;
    // Returns false so that a branch can report and leave in one statement. All calls come before
    // the first change to the list.
    auto reject = [&](const char* what) {
        std::printf("ERROR: %s in %s\n", what, path.constData());
        Feedback::showWarning(QStringLiteral("ERROR"), QStringLiteral("Not a surface file; nothing was added."),
                              QDir::toNativeSeparators(fileName) + QStringLiteral(": ") + QString::fromLatin1(what));
        return false;
    };

    Record rec;
    Mesh& mesh = rec.mesh;
    // countedV and countedF tell whether data lines fill slots already made or are appended;
    // ownDialect decides whether this pass's result is used at all.
    bool ownDialect = false, countedV = false, countedF = false;
    int nextV = 0, nextN = 0, nextF = 0;
    long long surplus = 0;
    double x = 0, y = 0, z = 0; // a place without a number keeps the last value

    TokenStream tokens(&in);
    // False means a number that no float can hold. A missing number counts as success and leaves
    // the slot alone.
    auto real = [&](double& slot) {
        double v;
        if (!tokens.number(v))
            return true;
        if (!fitsFloat(v))
            return false;
        slot = v;
        return true;
    };
    auto triple = [&]() { return real(x) && real(y) && real(z); };
    // Face indices are checked against the vertex count later, so any number
    // is taken here.
    double fa = 0, fb = 0, fc = 0;
    // A place without a number keeps the index of the preceding f line. Before the first one it is
    // 0, which becomes -1 below and gets the face dropped.
    auto indexTriple = [&]() {
        for (double* slot : {&fa, &fb, &fc}) {
            double v;
            if (tokens.number(v))
                *slot = v;
        }
    };
    auto count = [&](double& slot) {
        double v;
        if (tokens.number(v))
            slot = v;
        // Tests the truncated value because the callers convert with int(): 12.7 counts as 12. NaN
        // and anything below zero fail the first comparison, and a missing number leaves the
        // caller's 0.
        return slot >= 0.0 && std::isfinite(slot) && std::trunc(slot) <= double(maxCount) &&
               std::trunc(slot) <= double(std::numeric_limits<int>::max());
    };

    for (Token t = tokens.next(); t.type != TOKEN_END; t = tokens.next()) {
        // Numbers left over after a statement are skipped here, as are unknown words. The vc lines
        // pass unread that way; the colour comes from the Colours line.
        if (t.type != TOKEN_WORD)
            continue;
        const std::string& key = t.text;
        if (key == "v" || key == "vn") {
            if (!triple())
                return reject("number out of range");
            const Vector p{float(x), float(y), float(z)};
            Mesh::List<Vector>& list = key == "v" ? mesh.vertices : mesh.normals;
            int& next = key == "v" ? nextV : nextN;
            if (!countedV) {
                list.push_back(p);
            } else if (next < mesh.numverts) {
                // Only three components are written, so the fourth keeps the 1 that set_numverts()
                // gave it.
                list[next].x = p.x;
                list[next].y = p.y;
                list[next].z = p.z;
                ++next;
            } else {
                ++surplus;
            }
        } else if (key == "f") {
            indexTriple();
            // Indices outside int range name no vertex; -1 marks them.
            auto index = [](double v) {
                // 1 becomes 0, 3.9 becomes 2 and 0 becomes -1. The range is tested on the double,
                // since converting an outsized value to int is undefined; NaN fails the test and
                // gives -1.
                const double i = std::trunc(v) - 1.0;
                return (i >= 0.0 && i < double(std::numeric_limits<int>::max())) ? int(i) : -1;
            };
            Triangle face;
            face.plane = Vector();
            face.index0 = index(fa);
            face.index1 = index(fb);
            face.index2 = index(fc);
            if (!countedF) {
                mesh.faces.push_back(face);
            } else if (nextF < mesh.numfaces) {
                mesh.faces[nextF].index0 = face.index0;
                mesh.faces[nextF].index1 = face.index1;
                mesh.faces[nextF].index2 = face.index2;
                ++nextF;
            } else {
                ++surplus;
            }
        } else if (key == "Name") {
            const Token n = tokens.next();
            if (n.type == TOKEN_QUOTED)
                rec.name = QString::fromLatin1(n.text.data(), int(n.text.size()));
            rec.hasName = true;
        } else if (key == "Colours") {
            // Starts from the colour so far, so a component without a number keeps its value.
            // Alpha is not in the file and is set to 1.
            double r = rec.colour.x, g = rec.colour.y, b = rec.colour.z;
            if (!real(r) || !real(g) || !real(b))
                return reject("number out of range");
            rec.colour = Vector(float(r), float(g), float(b), 1.0f);
        } else if (key == "ISOQuality" || key == "ISOValue") {
            double v;
            if (tokens.number(v)) {
                if (!fitsInt(v))
                    return reject("number out of range");
                (key == "ISOQuality" ? rec.quality : rec.value) = int(std::trunc(v));
            }
        } else if (key == "SMOOTHSigma" || key == "SMOOTHSize") {
            double v = key == "SMOOTHSigma" ? rec.sigma : rec.size;
            if (!real(v))
                return reject("number out of range");
            (key == "SMOOTHSigma" ? rec.sigma : rec.size) = float(v);
        } else if (key == "NumbV") {
            double n = 0;
            if (!count(n))
                return reject("vertex count larger than the file or negative");
            mesh.set_numverts(int(n));
            // A failed allocation shows as a count of 0, which is why the count is compared with
            // the request.
            if (mesh.numverts != int(n))
                return reject("no memory for the vertices");
            countedV = true;
            // set_numverts() has just reset the lists, so a second NumbV starts filling from the
            // first slot again.
            nextV = nextN = 0;
        } else if (key == "NumbF") {
            double m = 0;
            if (!count(m))
                return reject("face count larger than the file or negative");
            mesh.set_numfaces(int(m));
            if (mesh.numfaces != int(m))
                return reject("no memory for the faces");
            countedF = true;
            // NumbF alone marks the program's own files. Without it the text is handed to the
            // plain OBJ reader, whatever else was recognised.
            ownDialect = true;
            nextF = 0;
        }
    }
    if (in.bad())
        return reject("read error");

    if (ownDialect) {
        if (surplus)
            std::printf("WARNING: %lld lines beyond the announced counts ignored: %s\n", surplus, path.constData());
        // Faces must name announced vertices; an interrupted save leaves
        // (0, 0, 0) faces, which are kept while a vertex exists.
        std::size_t kept = 0;
        const int nv = mesh.numverts;
        // Compacts in place: kept is at most i, so a write cannot reach a face not yet examined.
        // If face 1 of four is bad, faces 2 and 3 move to slots 1 and 2.
        for (int i = 0; i < mesh.numfaces; ++i) {
            const Triangle& f = mesh.faces[i];
            if (f.index0 >= 0 && f.index0 < nv && f.index1 >= 0 && f.index1 < nv && f.index2 >= 0 && f.index2 < nv)
                mesh.faces[kept++] = f;
        }
        if (kept < std::size_t(mesh.numfaces)) {
            std::printf("WARNING: %lld faces with vertex indices outside 1..%d dropped: %s\n",
                        (long long)(mesh.numfaces - (long long)kept), nv, path.constData());
            // List and count shrink together, because drawing and saving go by numfaces.
            mesh.faces.resize(kept);
            mesh.numfaces = int(kept);
        }
        if (!rec.hasName)
            rec.name = fileName;
        // Positions from an own file stay where they are; the centring step is requested only for
        // plain OBJ.
        mesh.process({MESH_VERTEX_NORMALS});
    } else {
        std::printf("Settting up MeshListObject from external OBJ\n");
        // Throws away whatever the first pass collected, such as v lines that were appended, so
        // the second parse starts from an empty mesh and default parameters.
        rec = Record();
        rec.name = fileName;
        if (!rec.mesh.load_obj(bytes, path.constData()))
            return reject("not a readable OBJ file");
        rec.mesh.process({MESH_VERTEX_NORMALS, MESH_CENTRE});
    }

    // Names address the entries: a second surface of a name already listed
    // would shadow it, so save and remove would reach the wrong one.
    rec.name = uniqueName(rec.name);

    // Insert before a mesh still waiting for add(), so every entry keeps its
    // position in all eight lists.
    const std::size_t i = names.size();
    // With two names and three meshes, i is 2: the loaded entry takes slot 2 and the waiting mesh
    // moves to slot 3, where the next add() looks for it.
    names.push_back(rec.name);
    colours.insert(colours.begin() + i, rec.colour);
    quality.push_back(rec.quality);
    values.push_back(rec.value);
    smoothSize.push_back(rec.size);
    smoothSigma.push_back(rec.sigma);
    // A loaded surface starts out cut by the clipping planes, unlike one from new_mesh(), which
    // starts with 0.
    clip.insert(clip.begin() + i, 1);
    meshes.insert(meshes.begin() + i, std::move(rec.mesh));
    // Addressed through the list, as rec.mesh has been moved from.
    build(meshes[i]);
    return true;
}

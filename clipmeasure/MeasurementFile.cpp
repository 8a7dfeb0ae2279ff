/*
 * Converts a measurement list to keyed text lines and back. write emits one block per measurement,
 * with the name ahead of its type, plane and vertices; read depends on that order, because an
 * OBJECTNAME line opens a measurement and the count, type and vertex lines after it apply to the
 * last one opened. Both directions share kKindWords, so a kind survives the round trip. read
 * builds a separate list and hands it over only after the last check has passed.
 */
#include "MeasurementFile.h"

#include "NumberText.h"
#include "Tokenizer.h"

#include <cmath>
#include <sstream>
#include <string>
#include <utility>

namespace MeasurementFile {

// The position of a word is its MeasureDrawMode value: write indexes the table with the kind and
// read turns the matching position back into one. Reordering it would change the meaning of
// existing files.
const char* const kKindWords[6] = {"GL_POINTS",    "GL_LINES",   "GL_LINE_STRIP",
                                   "GL_LINE_LOOP", "GL_POLYGON", "GL_SPHERE"};

namespace {

void appendNumber(QByteArray& out, float v)
{
    out += NumberText::plain(double(v)).c_str();
}

// The text between the first apostrophe of the line and its last one, so
// that a name holding apostrophes comes back whole; with a single
// apostrophe, the rest of the line.
QString quotedOnLine(const std::string& line)
{
    // For 'it's' the first and last apostrophes enclose it's. With a single apostrophe last equals
    // first, so the end becomes the end of the line.
    const std::size_t first = line.find('\'');
    if (first == std::string::npos)
        return QString();
    const std::size_t last = line.rfind('\'');
    const std::size_t end = last > first ? last : line.size();
    return QString::fromLatin1(line.data() + first + 1, qsizetype(end - first - 1));
}

// The plane index as the view can use it: an integer from -1 (none) to 5.
float planeIndex(float v)
{
    // NaN has to be caught first, because it would pass through trunc and both comparisons
    // unchanged.
    if (!std::isfinite(v))
        return -1.0f;
    const float t = std::trunc(v);
    // Examples: 2.7 becomes 2, 9 becomes 5 and -3 becomes -1.
    return t < -1.0f ? -1.0f : (t > 5.0f ? 5.0f : t);
}

} // namespace

QByteArray write(const MeasurementList& list, const QString& originalFileName,
                 const std::vector<float>& lengths)
{
    QByteArray out;
    const QByteArray file = originalFileName.toLatin1();
    out += "OBJECTCOUNT = " + QByteArray::number(qulonglong(list.size())) + "\n";
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::vector<Vector>& verts = list.vertices[i];
        const int kind = list.kinds[i];
        out += "ORIGINALFILENAME = '" + file + "'\n";
        out += "OBJECTNAME = '" + list.names[i].toLatin1() + "'\n";
        out += "OBJECTVERTCOUNT = " + QByteArray::number(qulonglong(verts.size())) + "\n";
        out += "OBJECTLENGTH = ";
        // lengths may be shorter than the list; the measurements beyond its end are written with
        // length 0.
        appendNumber(out, i < lengths.size() ? lengths[i] : 0.0f);
        out += "\nOBJECTAREA = 0.0\n";
        out += "OBJECTTYPE = '";
        // A kind outside 0 to 5, such as the -1 of an unset one, is written as GL_POINTS, which
        // keeps the index inside the table.
        out += kKindWords[kind >= 0 && kind < 6 ? kind : 0];
        out += "'\nPLANE = ";
        const Vector plane = i < list.planes.size() ? list.planes[i] : Vector(-1.0f, 0.0f, 0.0f, 0.0f);
        for (float v : {plane.x, plane.y, plane.z, plane.w}) {
            appendNumber(out, v);
            out += ' ';
        }
        out += '\n';
        for (const Vector& v : verts) {
            out += "VERT = ";
            appendNumber(out, v.x);
            out += ' ';
            appendNumber(out, v.y);
            out += ' ';
            appendNumber(out, v.z);
            out += '\n';
        }
    }
    return out;
}

bool read(const QByteArray& text, MeasurementList& result, QString& error)
{
    MeasurementList out;
    std::vector<long long> declaredVerts; // per measurement, -1 when not given
    // PLANE and VERT lines share this vector, so a component that is no number takes whatever the
    // previous line of either sort left in that position, or the initial value if there was none.
    Vector held(0.0f, 0.0f, 0.0f, 1.0f);  // kept from line to line, as numbers set it
    // Returning false from here lets each check leave read in one statement; result has not been
    // touched by then.
    auto fail = [&](const QString& why) {
        error = why;
        return false;
    };
    // Needs at least one name, so the callers check for an empty list first.
    auto current = [&]() { return QStringLiteral("'%1'").arg(out.names.back()); };

    std::istringstream lines(std::string(text.constData(), std::size_t(text.size())));
    std::string line;
    int lineNumber = 0;
    while (std::getline(lines, line)) {
        ++lineNumber;
        // getline removes only the newline, so the carriage return of a Windows line ending would
        // otherwise stay and could end up in a name with no closing apostrophe.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::istringstream in(line);
        TokenStream tokens(&in);
        const Token key = tokens.next();
        if (key.type != TOKEN_WORD)
            continue;
        // A value that is no number keeps the one before it; a line that
        // ends before its values is a file cut short and is refused.
        bool cut = false;
        auto value = [&](float& component) {
            const Token t = tokens.next();
            if (t.type == TOKEN_END) {
                cut = true;
                return;
            }
            // The token was taken only to detect the end of the line; it goes back so that number
            // can parse it.
            tokens.pushBack(t);
            double v = 0.0;
            if (tokens.number(v))
                component = float(v);
        };
        const std::string& k = key.text;
        if (k == "OBJECTNAME") {
            if (line.find('\'') == std::string::npos)
                return fail(QStringLiteral("line %1: OBJECTNAME without a quoted name").arg(lineNumber));
            // These four lists grow together, which makes back() on each of them refer to the same
            // measurement. The -1 entries mark a kind and a count not given yet.
            out.names.push_back(quotedOnLine(line));
            out.vertices.emplace_back();
            out.kinds.push_back(-1);
            declaredVerts.push_back(-1);
        } else if (k == "OBJECTVERTCOUNT") {
            // Skips the token after the key, normally the equals sign, without checking what it
            // is.
            tokens.next();
            const Token t = tokens.next();
            if (t.type == TOKEN_END)
                return fail(QStringLiteral("line %1: OBJECTVERTCOUNT without a number").arg(lineNumber));
            tokens.pushBack(t);
            double n = 0.0;
            // A count before the first name, a negative one or one that is no number is ignored.
            // The limit lies below the largest long long (about 9.22e18), since converting a
            // double beyond that range is undefined. A fraction is cut off: 3.7 declares 3.
            if (!out.names.empty() && tokens.number(n) && n >= 0.0)
                declaredVerts.back() = n < 9.0e18 ? (long long)n : (long long)9.0e18;
        } else if (k == "OBJECTTYPE") {
            if (out.names.empty())
                return fail(QStringLiteral("line %1: OBJECTTYPE before the first OBJECTNAME").arg(lineNumber));
            tokens.next();
            const Token word = tokens.next();
            int kind = -1;
            // The token type is part of the loop condition, so an unquoted word matches nothing
            // and is refused like an unknown one.
            for (int i = 0; i < 6 && word.type == TOKEN_QUOTED; ++i)
                if (word.text == kKindWords[i])
                    kind = i;
            if (kind < 0)
                return fail(QStringLiteral("line %1: unknown OBJECTTYPE '%2' of %3")
                                .arg(lineNumber)
                                .arg(QString::fromLatin1(word.text.c_str()))
                                .arg(current()));
            out.kinds.back() = kind;
        } else if (k == "PLANE") {
            tokens.next();
            value(held.x);
            value(held.y);
            value(held.z);
            value(held.w);
            if (cut)
                return fail(QStringLiteral("line %1: PLANE with fewer than 4 numbers").arg(lineNumber));
            // Planes are collected in file order, independently of the names; the single PLANE
            // line that write gives each measurement is what keeps entry i with measurement i.
            out.planes.push_back(Vector(planeIndex(held.x), held.y, held.z, held.w));
        } else if (k == "VERT") {
            if (out.names.empty())
                return fail(QStringLiteral("line %1: VERT before the first OBJECTNAME").arg(lineNumber));
            tokens.next();
            value(held.x);
            value(held.y);
            value(held.z);
            if (cut)
                return fail(QStringLiteral("line %1: VERT with fewer than 3 numbers in %2")
                                .arg(lineNumber)
                                .arg(current()));
            // Clears a rotation angle left by a PLANE line, so a later PLANE whose fourth value is
            // no number gets 0 there.
            held.w = 0.0f;
            std::vector<Vector>& verts = out.vertices.back();
            // Tested before the vertex is added: with 3 declared, the fourth VERT line finds size
            // 3 and is refused. Fewer lines than declared are accepted, and -1 switches the test
            // off.
            if (declaredVerts.back() >= 0 && (long long)verts.size() >= declaredVerts.back())
                return fail(QStringLiteral("line %1: more VERT lines than OBJECTVERTCOUNT gives for %2")
                                .arg(lineNumber)
                                .arg(current()));
            verts.push_back(Vector(held.x, held.y, held.z, 0.0f));
        }
        // OBJECTCOUNT is not needed: the OBJECTNAME lines make the list.
        // ORIGINALFILENAME, OBJECTLENGTH, OBJECTAREA and unknown keys are
        // skipped; the length is computed again when needed.
    }
    // A missing type can only be known once all lines are read, as OBJECTTYPE may come anywhere
    // after its name.
    for (std::size_t i = 0; i < out.size(); ++i)
        if (out.kinds[i] < 0)
            return fail(QStringLiteral("no OBJECTTYPE for '%1'").arg(out.names[i]));
    // Surplus planes are dropped; a shorter list stays short, and write fills the gap with plane
    // index -1.
    if (out.planes.size() > out.size())
        out.planes.resize(out.size());
    result = std::move(out);
    return true;
}

} // namespace MeasurementFile

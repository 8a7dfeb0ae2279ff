// Everything the 3D view draws besides the volume: section planes, bounding
// box, clip-plane backs and caps, measurements, cursor, cell-neighbour lines,
// iso-surfaces, light gizmo, orientation axes and scale bar. Positions, sizes
// and the list walks come from OverlayGeometry; this file only issues the
// immediate-mode calls, a few hundred vertices per frame.
#include "VolumeRenderer.h"

#include "ClipDrawMode.h"
#include "MeasureDrawMode.h"
#include "FrameGeometry.h"
#include "OverlayGeometry.h"
#include "VolumeData.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Adds no newline, so each message has to bring its own. fputs also prints a percent sign as it
// stands.
void printSkipped(const std::vector<std::string>& lines)
{
    for (const std::string& line : lines)
        std::fputs(line.c_str(), stdout);
}

// Line widths and point sizes come from target sizes and maxRes; before a
// volume is known they are not finite, and OpenGL must not get them.
void lineWidth(double w)
{
    // An unusable width is dropped and the width set before stays in force.
    if (OverlayGeometry::usableSize(w))
        glLineWidth(GLfloat(w));
}

void pointSize(double s)
{
    if (OverlayGeometry::usableSize(s))
        glPointSize(GLfloat(s));
}

void colour(const QColor& c)
{
    // Maps 0 to 255 onto 0 to 1, so 51 gives 0.2. The three-component call also sets alpha to 1.
    glColor3f(c.red() / 255.0f, c.green() / 255.0f, c.blue() / 255.0f);
}

void vertex(const Vector& v)
{
    glVertex3f(v.x, v.y, v.z);
}

// A texture with no image yet (the slice views upload the sections later).
bool hasImage2D(GLuint name)
{
    // Name 0 is OpenGL's default texture, not one of the renderer's own.
    if (!name)
        return false;
    // The texture stays bound after the query, so callers must bind or unbind afterwards as they
    // need.
    glBindTexture(GL_TEXTURE_2D, name);
    GLint width = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    return width > 0;
}

} // namespace

// Draws the three section squares in volume coordinates, so the caller must have the trackball
// transform on the modelview matrix. The outline mode uses each square's own colour, the textured
// modes its image, and any other mode draws nothing. Lighting and blending are left off.
void VolumeRenderer::drawSections(int mode)
{
    if (!volume)
        return;
    glDisable(GL_LIGHTING);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
    if (mode == SECTIONS_TEXTURED_ALPHA) {
        glEnable(GL_ALPHA_TEST);
        // Fragments with zero alpha are discarded whole, so they write neither colour nor depth
        // and what lies behind a transparent part can still appear.
        glAlphaFunc(GL_GREATER, 0.0f);
    }
    const std::array<OverlayGeometry::SectionSquare, 3> squares =
        OverlayGeometry::sectionSquares(*volume, sectionX, sectionY, sectionZ);
    if (mode == SECTIONS_OUTLINE) {
        for (const OverlayGeometry::SectionSquare& s : squares) {
            glColor4fv(s.colour);
            glBegin(GL_LINE_LOOP);
            for (const Vector& c : s.corners)
                vertex(c);
            glEnd();
        }
    } else if (mode == SECTIONS_TEXTURED || mode == SECTIONS_TEXTURED_ALPHA) {
        // White leaves the texture's colours unchanged where the texture environment multiplies by
        // the current colour.
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        for (const OverlayGeometry::SectionSquare& s : squares) {
            // Until the slice views upload a section there is nothing to show.
            if (!hasImage2D(textureName(s.texture)))
                continue;
            glEnable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, textureName(s.texture));
            glBegin(GL_QUADS);
            for (int i = 0; i < 4; ++i) {
                glTexCoord2f(s.texCoords[i].x, s.texCoords[i].y);
                vertex(s.corners[i]);
            }
            glEnd();
            glDisable(GL_TEXTURE_2D);
        }
        // Also covers the case where every square was skipped, since hasImage2D leaves its texture
        // bound.
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    if (mode == SECTIONS_TEXTURED_ALPHA)
        glDisable(GL_ALPHA_TEST);
}

// Line and point sizes follow the level-of-detail edge and the volume's resolution. Without a
// volume the resolution counts as 0, and lineWidth and pointSize drop a size that is not usable.
void VolumeRenderer::drawBox()
{
    const OverlayGeometry::LineSizes sizes = OverlayGeometry::boxSizes(
        OverlayGeometry::wireframeEdge(framebufferSizeLod, lodActive), volume ? volume->maxRes : 0);
    lineWidth(sizes.line);
    pointSize(sizes.point);
    glDisable(GL_LIGHTING);
    glColor3ub(GLubyte(boxColour.red()), GLubyte(boxColour.green()), GLubyte(boxColour.blue()));
    // Each loop lists four indices into boxCorners and is closed by OpenGL, so the last corner
    // needs no repeat.
    for (const int(&loop)[4] : OverlayGeometry::boxLoops) {
        glBegin(GL_LINE_LOOP);
        for (int corner : loop)
            vertex(boxCorners[corner]);
        glEnd();
    }
    glEnable(GL_LIGHTING);
}

// Three lines of 10 units cross at the cursor position: x in green, y in red, z in blue. drawAxes
// uses red for x and green for y.
void VolumeRenderer::drawCursor()
{
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_LIGHTING);
    glLineWidth(2.0f);
    const Vector& c = cursorPosition;
    glBegin(GL_LINES);
    glColor3f(0.0f, 1.0f, 0.0f);
    glVertex3f(c.x - 5.0f, c.y, c.z);
    glVertex3f(c.x + 5.0f, c.y, c.z);
    glColor3f(1.0f, 0.0f, 0.0f);
    glVertex3f(c.x, c.y - 5.0f, c.z);
    glVertex3f(c.x, c.y + 5.0f, c.z);
    glColor3f(0.0f, 0.0f, 1.0f);
    glVertex3f(c.x, c.y, c.z - 5.0f);
    glVertex3f(c.x, c.y, c.z + 5.0f);
    glEnd();
    glLineWidth(1.0f);
    // These states are switched on whatever they were before the call, so a pass drawn afterwards
    // must set the ones it depends on.
    glEnable(GL_LIGHTING);
    glEnable(GL_ALPHA_TEST);
    glEnable(GL_BLEND);
}

// In a frame with off-screen targets this runs after drawFinalImage, on the window itself, so the
// axes are not sharpened. That projection spans minus to plus the window size: at a width of 900
// the origin sits at x = 800 and each axis is 56.25 long.
void VolumeRenderer::drawAxes()
{
    glPushMatrix();
    glDisable(GL_LIGHTING);
    glTranslated(viewportWidth / 1.125, viewportHeight / 1.125, 128.0);
    // Applied after the move to the corner, so the axes turn about their own origin and not about
    // the view's centre.
    glMultMatrixf(trackball.transform);
    glLineWidth(2.0f);
    const float L = float(viewportWidth * 0.0625);
    glBegin(GL_LINES);
    glColor3f(1.0f, 0.0f, 0.0f);
    glVertex3f(0.0f, 0.0f, 0.0f);
    glVertex3f(L, 0.0f, 0.0f);
    glColor3f(0.0f, 1.0f, 0.0f);
    glVertex3f(0.0f, 0.0f, 0.0f);
    glVertex3f(0.0f, L, 0.0f);
    glColor3f(0.0f, 0.0f, 1.0f);
    glVertex3f(0.0f, 0.0f, 0.0f);
    glVertex3f(0.0f, 0.0f, L);
    glEnd();
    glEnable(GL_LIGHTING);
    glPopMatrix();
}

// Draws a point at the light, a line along its direction and a cone of lines. renderFrame calls it
// before applying the trackball, so the gizmo does not turn with the volume.
void VolumeRenderer::drawLight(Vector position, Vector direction)
{
    glPushMatrix();
    glDisable(GL_LIGHTING);
    glPointSize(5.0f);
    glColor3f(1.0f, 0.0f, 0.0f);
    glBegin(GL_POINTS);
    vertex(position);
    glEnd();
    glPointSize(1.0f);

    glLineWidth(2.0f);
    glColor3f(1.0f, 1.0f, 0.0f);
    glBegin(GL_LINES);
    vertex(position);
    // The line ends 100 times the direction vector away, which is 100 units for a direction of
    // length 1.
    glVertex3d(double(position.x) + 100.0 * double(direction.x), double(position.y) + 100.0 * double(direction.y),
               double(position.z) + 100.0 * double(direction.z));
    glEnd();
    glLineWidth(1.0f);

    const std::array<Vector, 11> base = OverlayGeometry::lightConeBase(lightAltitude, lightAzimuth);
    // Must come after the point and the line, which use absolute positions. The cone is given
    // relative to the light, with its tip at the origin.
    glTranslatef(position.x, position.y, position.z);
    glColor3f(0.0f, 0.0f, 0.0f);
    glBegin(GL_LINE_LOOP);
    for (const Vector& b : base)
        vertex(b);
    glEnd();
    glBegin(GL_LINES);
    // One line runs from the tip to each of the 11 base points; the loop above has already joined
    // those points.
    for (const Vector& b : base) {
        glVertex3f(0.0f, 0.0f, 0.0f);
        vertex(b);
    }
    glEnd();
    glEnable(GL_LIGHTING);
    glPopMatrix();
}

// Each band gets its own begin and end, so no line joins one band to the next. With zero or
// negative bands nothing is drawn.
void VolumeRenderer::drawSphere(Vector centre, Vector radii, int bands, GLenum primitive)
{
    for (int d = 0; d < bands; ++d) {
        glBegin(primitive);
        for (const Vector& p : OverlayGeometry::sphereBand(centre, radii, bands, d))
            vertex(p);
        glEnd();
    }
}

// Draws the measurement in progress first, then the stored ones. Both go through the same layers:
// fill or sphere, wide outline in the text colour, narrower inner shape, then the points. Messages
// about skipped data are collected on the way and printed once at the end.
void VolumeRenderer::drawMeasurements()
{
    using namespace OverlayGeometry;
    // One scale serves all the sizes below: c for fills and inner shapes, 2c for outlines.
    const double c = measureScale(framebufferSize, framebufferSizeLod, lodActive, volume ? volume->maxRes : 0);
    std::vector<std::string> skipped;

    auto drawPoints = [](GLenum primitive, const std::vector<Vector>& points, const std::vector<Vector>& normals) {
        glBegin(primitive);
        for (size_t i = 0; i < points.size(); ++i)
            vertex(measureVertex(points, normals, i));
        glEnd();
    };
    auto drawFill = [&](const std::vector<Vector>& points, const std::vector<Vector>& normals,
                        const std::vector<int>& triangles) {
        glColor4f(1.0f, 1.0f, 0.0f, 1.0f);
        // The fill is a net of triangle outlines, not solid faces. fillTriangles gets the point
        // count and the message list along with the indices.
        for (const std::array<int, 3>& t : fillTriangles(triangles, points.size(), skipped)) {
            glBegin(GL_LINE_LOOP);
            for (int i : t)
                vertex(measureVertex(points, normals, size_t(i)));
            glEnd();
        }
    };
    // In the fills' yellow: left to the colour of whatever was drawn before,
    // a stored sphere after another stored measurement would take the
    // background colour and vanish.
    auto drawSphereOf = [&](const std::vector<Vector>& points, const std::vector<Vector>& normals) {
        Vector centre, radii;
        // centre and radii are used only if measureSphere succeeds.
        if (measureSphere(points, normals, centre, radii)) {
            glColor4f(1.0f, 1.0f, 0.0f, 1.0f);
            drawSphere(centre, radii, 16, GL_LINE_LOOP);
        }
    };

    glPushMatrix();
    glDisable(GL_LIGHTING);

    // A mode of -1 means that no measurement is in progress; the stored ones are drawn regardless.
    if (measureDrawMode != -1) {
        const int kind = measureDrawMode;
        lineWidth(c);
        if (kind == MEASURE_POLYGON && !measurePoints.empty() && !measureTriangles.empty())
            drawFill(measurePoints, measureNormals, measureTriangles);
        if (kind == MEASURE_SPHERE)
            drawSphereOf(measurePoints, measureNormals);

        // Twice the inner size, so a rim of text colour reaches past the inner line: with c = 2
        // the outline is 4 wide and extends 1 beyond it on each side.
        lineWidth(2 * c);
        pointSize(2 * c);
        colour(textColour);
        // A negative result means this kind has no such layer. The test has to be >= 0 because
        // GL_POINTS itself is 0.
        if (int primitive = measureOutlinePrimitive(kind, false); primitive >= 0)
            drawPoints(GLenum(primitive), measurePoints, measureNormals);

        lineWidth(c);
        pointSize(c);
        glColor4f(1.0f, 0.0f, 0.0f, 1.0f);
        if (int primitive = measureInnerPrimitive(kind, false); primitive >= 0)
            drawPoints(GLenum(primitive), measurePoints, measureNormals);

        glBegin(GL_POINTS);
        for (size_t i = 0; i < measurePoints.size(); ++i) {
            // A negative index selects no vertex. Colour may change between glBegin and glEnd, but
            // point size may not, so the selected vertex differs in colour alone.
            if (measureSelectedVertex >= 0 && i == size_t(measureSelectedVertex))
                glColor3f(1.0f, 1.0f, 0.0f);
            else
                colour(textColour);
            vertex(measureVertex(measurePoints, measureNormals, i));
        }
        glEnd();
    }

    // storedMeasurements receives the index of the current item and all four lists. The index it
    // returns is used in each list below without another check.
    for (size_t k : storedMeasurements(measureItemModes, measureItemPoints, measureItemNormals, measureItemTriangles,
                                       measureCurrentItem, skipped)) {
        const int kind = measureItemModes[k];
        const std::vector<Vector>& points = measureItemPoints[k];
        const std::vector<Vector>& normals = measureItemNormals[k];
        lineWidth(c);
        if (kind == MEASURE_POLYGON && !points.empty() && !measureItemTriangles[k].empty()) {
            // Blending is on for the fill alone and off again before the outlines.
            glEnable(GL_BLEND);
            drawFill(points, normals, measureItemTriangles[k]);
            glDisable(GL_BLEND);
        }
        if (kind == MEASURE_SPHERE)
            drawSphereOf(points, normals);

        lineWidth(2 * c);
        pointSize(2 * c);
        colour(textColour);
        if (int primitive = measureOutlinePrimitive(kind, true); primitive >= 0)
            drawPoints(GLenum(primitive), points, normals);

        lineWidth(c);
        pointSize(c);
        // Stored measurements have an inner shape in the background colour, while the one in
        // progress has it in red.
        colour(background);
        if (int primitive = measureInnerPrimitive(kind, true); primitive >= 0)
            drawPoints(GLenum(primitive), points, normals);
        drawPoints(GL_POINTS, points, normals);
    }

    glPointSize(1.0f);
    glLineWidth(1.0f);
    glEnable(GL_LIGHTING);
    glPopMatrix();
    printSkipped(skipped);
}

// Puts opaque black polygons behind the solid-textured planes before the volume pass blends over
// them. renderFrame calls it while the trackball transform is still on the matrix stack.
void VolumeRenderer::drawClipPlaneBacks()
{
    if (!volume || !volume->voxels)
        return;
    // The direction of view is brought into volume space by the inverse rotation, the space in
    // which the planes are given. Sorting has to precede the loop over order.
    clipPlanes.sort_planes(Vector(0.0f, 0.0f, -1.0f) * inverseRotation);
    glPushMatrix();
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Positive values push the polygons slightly away from the viewer in depth, so other geometry
    // in the same plane is not caught in a depth tie with them.
    glPolygonOffset(1.0f, 2.0f);
    for (int p : clipPlanes.order) {
        // The range test comes first because p is the index into clipDrawMode, whose modes are
        // looked up for planes 0 to 5.
        if (p < 0 || p > 5 || clipDrawMode[p] != CLIP_SOLID_TEXTURE)
            continue;
        glDisable(GL_BLEND);
        glColor3f(0.0f, 0.0f, 0.0f);
        clipPlanes.draw_polygon(p, GL_POLYGON);
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glPopMatrix();
}

// Draws the planes after the volume pass, in sorted order so that blended caps overlap in
// sequence. Each plane's draw mode chooses a wire outline, a textured cap over black, or a
// textured cap alone. Matrix pushes and pops must pair up on both the texture and the modelview
// stack.
void VolumeRenderer::drawClipPlanes()
{
    if (!volume || !volume->voxels)
        return;
    glPushMatrix();
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.0f, 2.0f);
    // The caps' texture coordinates run from -0.5 to 0.5 across the volume.
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    // Moves the range to 0 to 1: -0.5 becomes 0 and 0.5 becomes 1.
    glTranslatef(0.5f, 0.5f, 0.5f);
    glMatrixMode(GL_MODELVIEW);

    clipPlanes.sort_planes(Vector(0.0f, 0.0f, -1.0f) * inverseRotation);
    const double e = OverlayGeometry::wireframeEdge(framebufferSizeLod, lodActive);
    auto caps = [this](int p) {
        // A grey volume needs one cap, drawn with channel 3 from unit 0. A colour volume gets one
        // cap per enabled channel, read from the unit of the same number and blended over the
        // previous one.
        if (volume->greyscale) {
            drawClipCap(p, GL_POLYGON, 3, 0);
            return;
        }
        const int on[3] = {channelR, channelG, channelB};
        for (int c = 0; c < 3; ++c)
            if (on[c])
                drawClipCap(p, GL_POLYGON, c, c);
    };
    // The loop walks a copy, so a change to clipPlanes.order by a call inside it cannot disturb
    // the iteration.
    const std::vector<int> order = clipPlanes.order;
    for (int p : order) {
        if (p < 0 || p > 5)
            continue;
        switch (clipDrawMode[p]) {
        case CLIP_WIREFRAME: {
            const OverlayGeometry::LineSizes sizes = OverlayGeometry::clipWireframeSizes(e);
            glColor3f(1.0f, 1.0f, 0.0f);
            lineWidth(sizes.line);
            pointSize(sizes.point);
            clipPlanes.draw_polygon(p, GL_LINE_LOOP);
            break;
        }
        case CLIP_SOLID_TEXTURE: {
            glDisable(GL_BLEND);
            if (!clipPlanes.hidden && size_t(p) < clipPlanes.polygons.size()) {
                // Shifts the black backing 0.1 against the plane's normal. With the normal (0, 0,
                // 1) it lies 0.1 below the plane, between the two cap faces that drawClipCap puts
                // 0.2 to either side.
                const Vector shift = -0.1f * clipPlanes.planes[size_t(p)].normal;
                glColor3f(0.0f, 0.0f, 0.0f);
                glBegin(GL_POLYGON);
                for (const Vector& v : clipPlanes.polygons[size_t(p)])
                    glVertex3f(v.x + shift.x, v.y + shift.y, v.z + shift.z);
                glEnd();
            }
            // The backing was drawn without blending; the caps need it on again, with the volume's
            // own blend mode.
            glEnable(GL_BLEND);
            setBlendMode(blendMode);
            caps(p);
            glDisable(GL_BLEND);
            break;
        }
        // Without a black backing, what was drawn behind the plane shows through the cap.
        case CLIP_ALPHA_TEXTURE:
            glEnable(GL_BLEND);
            setBlendMode(blendMode);
            caps(p);
            glDisable(GL_BLEND);
            break;
        default:
            break;
        }
    }

    // Each pop acts on the stack of the current matrix mode, so the texture matrix is restored
    // before switching back for the modelview one.
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glPopMatrix();
}

// Draws one textured cap for a plane and channel. Hidden planes, indices out of range and empty
// polygons return before any state is touched. On the way out all clip planes are off and texture
// unit 0 is active.
void VolumeRenderer::drawClipCap(int plane, GLenum primitive, int channel, int unit)
{
    if (!volume || plane < 0 || plane > 5 || clipPlanes.hidden || size_t(plane) >= clipPlanes.polygons.size() ||
        size_t(plane) >= clipPlanes.planes.size())
        return;
    const std::vector<Vector>& polygon = clipPlanes.polygons[size_t(plane)];
    if (polygon.empty())
        return;

    // Without multitexturing and shaders the cap is still drawn, as a plain white polygon.
    const bool textured = glExt.multitextureSupported && glExt.shaderObjectsSupported;
    if (textured) {
        for (int u = UNIT_VOLUME_R; u <= UNIT_VOLUME_B; ++u) {
            glExt.glActiveTexture(GLenum(GL_TEXTURE0 + u));
            // The unit number doubles as the offset from TEX_VOLUME_R, so this pairing depends on
            // the volume units counting from 0.
            glBindTexture(GL_TEXTURE_3D, textureName(TEX_VOLUME_R + u));
            glEnable(GL_TEXTURE_3D);
        }
        const int flat[3][2] = {
            {UNIT_COLOUR_LUT, TEX_COLOUR_LUT}, {UNIT_ALPHA_LUT, TEX_ALPHA_LUT}, {UNIT_CLIP_CAP, TEX_CLIP_CAP}};
        for (const int(&f)[2] : flat) {
            glExt.glActiveTexture(GLenum(GL_TEXTURE0 + f[0]));
            glBindTexture(GL_TEXTURE_2D, textureName(f[1]));
            glEnable(GL_TEXTURE_2D);
        }
        glExt.glActiveTexture(GL_TEXTURE0);
        // The program must be in use before its uniforms are sent.
        capProgram.use();
        capProgram.sendUniform1i("channel", channel);
        capProgram.sendUniform1i("volumeTexture", unit);
    }

    // The other five planes trim the cap. Its own plane stays off, since it would cut away the
    // face on its far side.
    for (int other = 0; other < 6; ++other)
        if (other != plane)
            clipPlanes.enable_plane(other);

    const Vector s = OverlayGeometry::capTextureScale(*volume);
    const Vector& n = clipPlanes.planes[size_t(plane)].normal;
    glColor3f(1.0f, 1.0f, 1.0f);
    // Two faces, 0.2 to either side of the plane along its normal.
    for (float side : {-0.2f, 0.2f}) {
        glBegin(primitive);
        for (const Vector& corner : polygon) {
            const Vector v(corner.x + side * n.x, corner.y + side * n.y, corner.z + side * n.z);
            // The coordinates are taken from the shifted corner, so each face samples the volume
            // where it is drawn. With a scale of 256, x = 64 gives 0.25, and the texture matrix
            // set by drawClipPlanes makes it 0.75.
            const Vector t = Vector::div(v, s);
            glTexCoord3f(t.x, t.y, t.z);
            vertex(v);
        }
        glEnd();
    }

    clipPlanes.disable_all();
    if (textured) {
        capProgram.unuse();
        // Walks down all units from the cap's to the first volume unit and switches off the target
        // that was enabled on each.
        for (int u = UNIT_CLIP_CAP; u >= UNIT_VOLUME_R; --u) {
            glExt.glActiveTexture(GLenum(GL_TEXTURE0 + u));
            glDisable(u <= UNIT_VOLUME_B ? GL_TEXTURE_3D : GL_TEXTURE_2D);
        }
        glExt.glActiveTexture(GL_TEXTURE0);
    }
    clipPlanes.disable_all();
}

// Draws the meshes whose index drawableSurfaces returns; mesh, colour and clip flag share that
// index. Lighting is off on return.
void VolumeRenderer::drawSurfaces()
{
    std::vector<std::string> skipped;
    const std::vector<size_t> drawable = OverlayGeometry::drawableSurfaces(
        meshList.meshes.size(), meshList.colours.size(), meshList.clip.size(), skipped);
    glPushMatrix();
    glEnable(GL_LIGHTING);
    const bool shaders = glExt.shaderObjectsSupported != 0;
    if (shaders)
        surfaceProgram.use();
    for (size_t i : drawable) {
        const bool clipped = meshList.clip[i] == 1;
        // Switches on the plane equations that renderFrame loaded earlier, for this mesh alone, so
        // the next one starts unclipped.
        if (clipped)
            clipPlanes.enable_all();
        // The mesh colour reaches OpenGL through this uniform; without shaders it is not sent.
        if (shaders) {
            const Vector& c = meshList.colours[i];
            const float rgb[3] = {c.x, c.y, c.z};
            surfaceProgram.sendUniform3fv("surfcol", 1, rgb);
        }
        meshList.meshes[i].render();
        if (clipped)
            clipPlanes.disable_all();
    }
    if (shaders)
        surfaceProgram.unuse();
    glDisable(GL_LIGHTING);
    glPopMatrix();
    printSkipped(skipped);
}

// Draws a yellow line for each segment that cellNeighbourSegments builds from the cell means and
// the neighbour lists. Its messages are printed even when no segment results.
void VolumeRenderer::drawCellNeighbours()
{
    std::vector<std::string> skipped;
    const std::vector<OverlayGeometry::Segment> segments =
        OverlayGeometry::cellNeighbourSegments(cellMeans, cellNeighbours, skipped);
    glPushMatrix();
    glDisable(GL_LIGHTING);
    // An enabled texture would tint the lines with whatever image is bound.
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_3D);
    if (!segments.empty()) {
        glLineWidth(4.0f);
        glColor3f(1.0f, 1.0f, 0.0f);
        glBegin(GL_LINES);
        for (const OverlayGeometry::Segment& s : segments) {
            vertex(s.from);
            vertex(s.to);
        }
        glEnd();
    }
    glLineWidth(1.0f);
    glEnable(GL_LIGHTING);
    glPopMatrix();
    printSkipped(skipped);
}

// Draws the bar's line and stores its label and label position in members. Every early return
// leaves those members as they were.
void VolumeRenderer::drawScaleBar()
{
    if (!volume)
        return;
    float barZoom = zoom;
    if (stereoOn) {
        // The eyes see the volume's centre at twice zoom, through a frustum:
        // the bar takes the zoom an orthographic frame would need to show the
        // volume at that size.
        const double half = FrameGeometry::stereoHalfWidthAt(
            camera, FrameGeometry::stereoAspect(camera.viewportWidth, camera.viewportHeight), 2.0 * double(zoom));
        // Written as a negation so that a half width that is not a number returns here too.
        if (!(half > 0.0))
            return; // the centre is not in front of the eyes: no length to show
        // The orthographic frame has a half width of resolution plus zoom, so the zoom is found by
        // subtraction: a half width of 300 and a largest side of 256 give 44.
        barZoom = float(half) - float(std::max({volume->width, volume->height, volume->depth}));
    }
    const OverlayGeometry::ScaleBar bar =
        OverlayGeometry::scaleBar(*volume, barZoom, cubeSize, viewportWidth, viewportHeight);
    if (!bar.drawn)
        return;
    scaleBarLabel = bar.label;
    scaleBarLabelX = bar.labelX;
    scaleBarLabelY = bar.labelY;

    const float M = bar.M;
    glPushMatrix();
    colour(textColour);
    glLineWidth(2.0f);
    glBegin(GL_LINES);
    // Placed relative to -M in x and y. With M = 300 the bar starts at x = -285, y = -270, and a
    // length S of 100 ends it at x = -185.
    glVertex3f(0.05f * M - M, M / 10.0f - M, M / 2.0f);
    glVertex3f(0.05f * M - M + bar.S, M / 10.0f - M, M / 2.0f);
    glEnd();
    glLineWidth(1.0f);
    glPopMatrix();
}

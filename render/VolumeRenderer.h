#pragma once
// The one OpenGL volume renderer. The 3D view holds it by value for the whole
// run, hands it the volume and drives its OpenGL life cycle (initializeGL,
// resize, render); the main window, the settings reader and the view's slots
// write its public members directly and then ask the view to redraw.
//
// It slices textures through transfer-function lookup tables, composites the
// slices in one of four blend modes, lights them with one of six volume
// programs and draws overlays around the volume. This file holds the object
// itself: its members, code tables, construction, OpenGL initialisation
// (eight programs, two lights) and the state setters (VolumeRenderer.cpp).
// The rest is split by concern: the frame, stereo output, off-screen targets
// and frame grab in VolumeRenderer_frames.cpp; the volume textures and bricks
// in VolumeRenderer_textures.cpp; the lookup tables and the editor's
// histogram in VolumeRenderer_luts.cpp; the volume passes of a frame in
// VolumeRenderer_passes.cpp; everything drawn besides the volume in
// VolumeRenderer_overlays.cpp.
//
// Every default is given at construction. Qt initialises OpenGL only when the
// view is first shown, after the settings were applied, so init() starts the
// frame timer and resets nothing: a (re-)initialisation keeps the settings.
// Every operation that calls OpenGL needs the view's context current.
#include "FrameTimer.h"
#include "GL_ContextBound.h"
#include "GL_Ext_Loader.h"
#include "GL_FrameBufferObject.h"
#include "GL_ShaderObj.h"
#include "HistogramSink.h"

#include "Camera.h"
#include "MeshListObject.h"
#include "TextureBuild.h"
#include "PlaneWidgetInCube.h"
#include "Trackball.h"
#include "Vector.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class Progress;
class VolumeData;

// Volume pass (member renderMode).
enum RenderMode {
    RENDER_2D = 1,
    RENDER_3D = 2,
    RENDER_3D_SECTIONS = 3,
    RENDER_BRICKS = 4,
    RENDER_2D_TRILINEAR = 5,
};

// Compositing of the slices (member blendMode).
enum BlendMode {
    BLEND_ALPHA = 1,
    BLEND_MIP = 2,
    BLEND_MINIP = 3,
    BLEND_ATTENUATE = 4,
};

// Argument of setLightingModel; each loads its own volume program.
enum LightingModel {
    LIGHTING_NONE = 0,
    LIGHTING_LAMBERTIAN = 1,
    LIGHTING_BLINN_PHONG = 2,
    LIGHTING_GOOCH = 3,
    LIGHTING_SEM = 4,
    LIGHTING_TOON = 5,
};

// Stereo output (member stereoMode).
enum StereoMode {
    STEREO_QUAD_BUFFER = 0,
    STEREO_RED_BLUE = 1,
    STEREO_RED_GREEN = 2,
    STEREO_RED_CYAN = 3,
};

// Section-plane overlay (member sectionMode).
enum SectionMode {
    SECTIONS_OFF = 0,
    SECTIONS_OUTLINE = 1,
    SECTIONS_TEXTURED = 2,
    SECTIONS_TEXTURED_ALPHA = 3, // texels of alpha 0 dropped
};

// The renderer's fixed texture ids. Qt creates texture names of its own in
// the view's context, so each id stands for a generated name: bind
// textureName(id), never the id itself. The names (and those of the 2D
// stacks) are deleted in the context that made them, also when Qt destroys
// it; initializeGL makes new ones in a new context.
enum TextureId {
    TEX_VOLUME_R = 0,
    TEX_VOLUME_G = 1,
    TEX_VOLUME_B = 2,
    TEX_COLOUR_LUT = 3,
    TEX_ALPHA_LUT = 4,
    TEX_TARGET_FULL = 5, // and 6: 5 is rendered into and drawn, 6 only created
    TEX_TARGET_LOD = 7,  // and 8, likewise for the level-of-detail target
    TEX_CLIP_CAP = 9,
    TEX_SLAB_DEPTH = 10, // the depth buffer before the 3D pass, which its slabs test
    TEX_GREY_LUT = 11,   // per entry the colour and the mean opacity, as floats (grey 2D trilinear pass)
    TEX_SECTION_YZ = 20,
    TEX_SECTION_XZ = 21,
    TEX_SECTION_XY = 22,
};

// Texture units the programs' samplers read. The 3D passes take the volume
// (or its three channel textures) on units 0-2 and the two lookup tables on
// 3 and 4; the 2D passes take the slice, the next slice (trilinear blending)
// and the two lookup tables on 0-3, the grey table on 4.
enum TextureUnit {
    UNIT_VOLUME = 0,
    UNIT_VOLUME_R = 0,
    UNIT_VOLUME_G = 1,
    UNIT_VOLUME_B = 2,
    UNIT_COLOUR_LUT = 3,
    UNIT_ALPHA_LUT = 4,
    UNIT_CLIP_CAP = 5, // bound for the caps, sampled by no program
    UNIT_SLAB_DEPTH = 6,
    UNIT_SLICE = 0,
    UNIT_NEXT_SLICE = 1,
    UNIT_SLICE_COLOUR_LUT = 2,
    UNIT_SLICE_ALPHA_LUT = 3,
    UNIT_SLICE_GREY_LUT = 4,
};

class VolumeRenderer
{
public:
    VolumeRenderer();
    ~VolumeRenderer();
    VolumeRenderer(const VolumeRenderer&) = delete;
    VolumeRenderer& operator=(const VolumeRenderer&) = delete;

    // Starts the frame timer; run by initializeGL.
    void init();
    // The OpenGL initialisation, with the context current.
    void initializeGL();

    // Select the draw buffer named by drawBufferName (for mono, left and
    // right frames). While a framebuffer object is bound (always, inside a
    // QOpenGLWidget) the named buffers map to its colour attachment.
    void setDrawBuffer();
    void setDrawBufferLeft();
    void setDrawBufferRight();

    // Applies a BlendMode; sets background and textColour.
    void setBlendMode(int mode);
    // Loads the volume program of a LightingModel (0-5).
    void setLightingModel(int model);
    // Gooch and silhouette parameters of the loaded program (Gooch and SEM only).
    void setGooch(Vector warm, Vector cool, int contribution, int exponent, int alphaThreshold,
                  int degenerateThreshold);
    // Colours of light 0 from x, y, z, w; light 1 keeps its own.
    void setLightColours(Vector ambient, Vector diffuse, Vector specular);
    // Places light 0 from lightDistance, lightAltitude and lightAzimuth.
    void updateLightPosition();
    // Viewport and projection; a height of 0 counts as 1.
    void resize(int width, int height);
    // Replaces the view rotation by Euler angles in degrees.
    void setRotation(float ax, float ay, float az);
    // Rotates from thisRotation by Euler angles, keeping the scale; returns it.
    // thisRotation stays, so a movie's frames all turn from its start.
    float setRotationKeepScale(float ax, float ay, float az);
    // Makes the rotation on screen the trackball's own (after a movie turned
    // the view through setRotationKeepScale), so the next drag turns on from
    // there instead of from where the movie began.
    void takeRotationFromTransform();

    // --- lookup tables and histogram (VolumeRenderer_luts.cpp) ---
    // A curve of 256 samples in graph units for one TransferMode; graphSize
    // and border are not used.
    void setCurveLUT(const std::vector<Vector>& curve, float graphSize, float border, int mode);
    // The six colour and opacity curves R, G, B, RA, GA, BA at once.
    void setCurvesLUT(const std::vector<Vector>& r, const std::vector<Vector>& g, const std::vector<Vector>& b,
                      const std::vector<Vector>& ra, const std::vector<Vector>& ga, const std::vector<Vector>& ba,
                      float graphSize, float border);
    void setBrightContrast(int mode, int brightness, int contrast);
    void setThreshold(int mode, int thresholdMin, int thresholdMax);
    // Inverts colourLUT (TF_L) or alphaLUT (any other mode) in place.
    void invertLUT(int mode);
    // All eight invert flags; they act at the next curve operation.
    void setInvertFlags(int mode, int toggleState);
    // Thresholds, brightness/contrast and invert flags of modes 3 to 8, in
    // that order; stored only.
    void setTransferParameters(int tMinR, int tMaxR, int tMinG, int tMaxG, int tMinB, int tMaxB, int tMinRA,
                               int tMaxRA, int tMinGA, int tMaxGA, int tMinBA, int tMaxBA, int bR, int cR,
                               int bG, int cG, int bB, int cB, int bRA, int cRA, int bGA, int cGA, int bBA,
                               int cBA, bool invR, bool invG, bool invB, bool invRA, bool invGA, bool invBA);
    // Sends the editor the volume's histogram, through the tables when
    // lutHistogram is 1.
    void updateHistogram();
    // Textures 3 and 4 from colourLUT and alphaLUT, the latter corrected for
    // the slice distance of numSlices; nothing without voxels.
    void uploadLUTs();

    // --- slicing passes (VolumeRenderer_passes.cpp) ---
    void render3DTexture();
    void render3DSinglePass();
    void render2DStacks();
    void render2DTrilinear();
    void renderBricks();
    void setTextureMatrix3D();
    void setTextureMatrix2D();
    void drawStackZ(float v);
    void drawStackY(float v);
    void drawStackX(float v);
    void drawStackTrilinearZ(float v);
    void drawStackTrilinearY(float v);
    void drawStackTrilinearX(float v);
    void sortBricks();

    // The generated texture name of a TextureId (0 before initializeGL).
    GLuint textureName(int id) const;

    // --- frame, stereo and off-screen targets ---

    // Draws one frame; the argument (the view's redraw flag) changes nothing.
    void render(int redrawFlag);
    // Both eyes of a stereo frame. Quad-buffer output needs a stereo window
    // buffer; where there is none (a QOpenGLWidget) the left eye is drawn
    // and one console warning printed.
    void renderStereo();
    // One image: the mono frame or one eye.
    void renderFrame();
    // Rebuilds both targets and their textures at the current sizes, which
    // are first clamped to what the driver can hold.
    void createFramebufferTextures();
    // Level-of-detail target on (1) or off (0).
    void setLOD(int on);
    // Sends the post-processing uniforms.
    void updatePostprocess();
    // The window's pixels, scaled to fit 2 * maxRes and upright, RGB32.
    QImage grabFrame();

    // --- volume textures and bricks ---

    // Rebuilds the textures of renderMode under a progress dialogue, then
    // resets zoom and uploads the lookup tables.
    void loadTextures();
    // The three 2D stacks (generated names, full mipmap chains).
    void create2DTextures();
    // One slice texture of a stack: its parameters and every level of its
    // chain from image (levels packed as the chain lays them out), with the
    // caller's unpack state. Bound to name afterwards.
    static void uploadStackSlice(GLuint name, const std::vector<TextureBuild::MipLevel>& chain,
                                 const unsigned char* image);
    // The three single-channel 3D textures.
    void create3DTextures();
    // The brick lists (bricksPerAxis^3 bricks).
    void init_3dTexture_bricks();
    // Loads brick b into texture 0.
    void uploadBrick(int b);

    // Overlays (VolumeRenderer_overlays.cpp). Those of volume space draw in
    // the frame's modelview times the trackball transform; drawLight before
    // the rotation, drawAxes in the window's projection and drawScaleBar in
    // the caller's (an orthographic box of +-maxRes, identity modelview).
    void drawSections(int mode);
    void drawBox();
    void drawClipPlaneBacks();
    void drawMeasurements();
    void drawCursor();
    void drawCellNeighbours();
    void drawSurfaces();
    void drawLight(Vector position, Vector direction);
    void drawClipPlanes();
    void drawClipCap(int plane, GLenum primitive, int channel, int unit);
    void drawAxes();
    void drawSphere(Vector centre, Vector radii, int bands, GLenum primitive);
    // Also writes scaleBarLabel and its window position, which the view draws.
    void drawScaleBar();

    // --- members, in their declared order ---

    QString drawBufferName;
    Vector sliceQuadVertices[4];
    Vector sliceQuadTexCoords[4];
    FrameTimer frameTimer;
    int sliceOffset;
    float cubeSize;
    int numSlices;
    int channelR, channelG, channelB;
    Progress* progressDialog;
    int framebufferSize;
    int framebufferSizeLod;
    int currentFramebufferSize;
    int lodActive;
    Vector goochWarm;
    Vector goochCool;
    float silhouetteContribution;
    float silhouetteExponent;
    float alphaThreshold;
    float degenerateThreshold;
    std::vector<Vector> cellListA, cellListB;
    std::vector<std::vector<Vector>> cellListC;
    // Per time point: cell positions, and one row of neighbour bits per cell.
    std::vector<std::vector<Vector>> cellMeans;
    std::vector<std::vector<std::vector<bool>>> cellNeighbours;
    GL_FrameBufferObject fboFull;
    GL_FrameBufferObject fboLod;
    float inverseRotation[16];
    int lutHistogram;
    // Per TransferMode 1-8, at index mode - 1.
    int brightness[8], contrast[8];
    int thresholdMax[8], thresholdMin[8];
    unsigned char invert[8];
    int clipDrawMode[6];
    unsigned char colourLUT[256][3];
    unsigned char alphaLUT[256][3];
    unsigned char colourCurveLUT[256][3];
    unsigned char alphaCurveLUT[256][3];
    QColor userBackground;
    QColor background;
    QColor textColour;
    QColor boxColour;
    int bricksReady;
    int currentBrick;
    int bricksPerAxis;
    PlaneWidgetInCube brickBox;
    std::vector<Vector> brickViewCentres;
    std::vector<int> brickOrder;
    std::vector<int> brickEmpty;
    std::vector<Vector> brickCentres;
    std::vector<std::vector<unsigned char>> brickData;
    // The 8-bit editor (set by the main window); null: no histogram is sent.
    HistogramSink* transferEditor;
    GL_Ext_Loader glExt;
    int lightingState;
    GL_ShaderObj sectionsProgram, volumeProgram, surfaceProgram, unsharpProgram, vol2dProgram,
        vol2dTrilinearProgram, capProgram, singlePassProgram;
    Trackball trackball;
    int measuringOn, measureDrawMode, measureCurrentItem, measureSelectedVertex, editingOn, measurePicked;
    std::vector<Vector> measurePoints, measureNormals;
    std::vector<int> measureTriangles;
    std::vector<int> measureItemModes;
    std::vector<std::vector<Vector>> measureItemPoints, measureItemNormals;
    std::vector<std::vector<int>> measureItemTriangles;
    float scaleBarLabelX, scaleBarLabelY;
    QString scaleBarLabel;
    double pickModelview[16], pickProjection[16];
    int pickViewport[4];
    Vector cursorPosition;
    Vector cursorVoxel;
    VolumeData* volume;
    MeshListObject meshList;
    int viewportWidth, viewportHeight;
    Vector boxCorners[8];
    // Texture names of the 2D stacks across z, y and x; empty when not built.
    std::vector<GLuint> stackNamesZ, stackNamesY, stackNamesX;
    float stackHalfExtent[3], stackNegHalfExtent[3];
    int stackDepth;
    float viewAxis[3];
    int numSlicesFull;
    int numSlicesLod;
    int blendMode;
    Camera camera;
    float zoom;
    float panX, panY;
    int sectionX, sectionY, sectionZ;
    PlaneWidgetInCube clipPlanes;
    PlaneWidgetInCube sparePlanes;
    PlaneWidgetInCube invertPlanes;
    PlaneWidgetInCube pickPlanes;
    int lightGizmoVisible;
    int volumeVisible;
    int stereoMode;
    int stereoOn;
    int renderMode;
    int surfacesVisible, boxVisible, scaleBarVisible, cursorVisible, fpsVisible, axesVisible;
    int arbitrarySlice;
    int clipRed, clipBlue, clipGreen, clipIso;
    int orthographic;
    int framebufferLodOn, sliceLodOn, postprocessOn;
    float stereoSeparation;
    int sectionMode;
    Vector lightPosition;
    Vector lightDirection;
    float lightDistance;
    float lightAzimuth, lightAltitude;
    float silhouetteAmount;
    float postprocessAmount;

    // Set by the view: makes its context current with its framebuffer bound.
    // grabFrame calls it first, loadTextures after each progress step (the
    // dialogue's event processing may switch contexts). Empty: the caller
    // keeps the right context current.
    std::function<void()> makeContextCurrent;
    // 1 while the last 3D texture build refused the volume (beyond the
    // driver's 3D texture size, or its copies could not be allocated); the
    // frame then draws no 3D pass instead of an empty or stale texture.
    int textures3DRefused;
    // Samples per fragment of the 3D-texture pass, unlit and lit: it draws
    // slabs of this many neighbouring slices, one polygon each, where the
    // slab composites as the slices would (see drawSlabs); 1 draws every
    // slice. Longer slabs pay while the program stays small enough for the
    // software rasteriser: the lit programs take four fetches a sample.
    int slabSamples = 8;
    int slabSamplesLit = 4;
    // The 2D trilinear pass leaves out the pixels over cells that add
    // nothing (see drawStackTrilinear); false draws every fragment.
    bool skipEmptyStackCells = true;
    // The 2D trilinear program with its channel fixed (0-2, 3 grey through
    // TEX_GREY_LUT, 4 grey through the two tables, 5 depth only), built on
    // first use; null where the build failed. greyTable: TEX_GREY_LUT holds
    // the tables.
    std::unique_ptr<GL_ShaderObj> trilinearPrograms[6];
    bool trilinearTried[6] = {};
    bool greyTable = false;

private:
    GL_ShaderObj* trilinearProgram(int channel);
    // Reads and installs one program; false when either step failed and the
    // program holds nothing to send uniforms to.
    bool loadProgram(GL_ShaderObj& program, const char* base);
    // One off-screen colour texture of size x size, RGBA, no data.
    void createTargetTexture(int id, int size);
    // glDrawBuffer of the buffer drawBufferName names in one column of the
    // draw-buffer table; a stereo eye warns on GL_FRONT_AND_BACK instead.
    void selectDrawBuffer(GLenum front, GLenum back, bool stereoEye);

    // Draws the view-aligned slices of the 3D passes; perSlice draws one
    // slice's quads given r and z.
    template <class PerSlice>
    void drawViewAlignedSlices(PerSlice perSlice);
    // The axis-aligned passes share everything but the stack members.
    void render2D(bool trilinear);
    void drawStack(int axis, float v);
    void drawStackTrilinear(int axis, float v);
    // Re-uploads the opacity table when the slice count or width changed
    // since the last upload (the correction depends on both).
    void refreshOpacityCorrection();

    // The slabs of the 3D-texture pass: one program per compositing, channel
    // and use of the clip planes, built on first use from the lighting
    // model's program, and forgotten with the model.
    struct SlabProgram
    {
        GL_ShaderObj shader;
        bool shades = true; // false: the depth alone, no lighting parameters
        GLint textureStep = -1, eyeStep = -1, depthStep = -1, count = -1, depthView = -1;
        GLint clipPlanes = -1, clipStepA = -1, clipStepB = -1, clipSamples = -1, clipDepth = -1;
    };
    SlabProgram* slabProgram(int samples, int composite, int channel, bool clip);
    // Draws the pass as slabs with its units bound; false (nothing drawn)
    // where slabs cannot give the slices' picture.
    bool drawSlabs();
    std::map<int, std::unique_ptr<SlabProgram>> slabPrograms;
    int slabDepthWidth = 0, slabDepthHeight = 0;
    // The tables as the textures hold them (the opacity corrected), which
    // tell the slabs which values add nothing.
    unsigned char uploadedColourLUT[256][3] = {};
    unsigned char uploadedAlphaLUT[256][3] = {};
    // The value ranges of the volume's cells of cellEdge^3 voxels
    // (TextureBuild::cellRanges), found by the first frame that leaves out
    // empty space after a texture build; empty before.
    static constexpr int cellEdge = 8;
    std::vector<unsigned char> cellRange;
    int cellCounts[3] = {0, 0, 0};
    bool cellRangeStale = false;
    // Finds the ranges where stale; false where they do not cover the volume.
    bool readyCellRanges();
    // adding[v]: how many table entries below v add something in any of
    // the channels (bits 0-2); maximum: a colour alone adds.
    void addingEntries(unsigned channels, bool maximum, int adding[257]) const;
    // Whether a cell's values in a channel of cellRange reach an entry that adds.
    bool cellAdds(size_t cell, int channel, const int adding[257]) const;

    // Deletes the texture names in their context and forgets them.
    void releaseTextures();
    // Deletes the texture names; their context is current.
    void deleteTextures();

    GLuint textureNames[23];
    GL_ContextBound textureContext;
    // numSlices and width the uploaded opacity table was corrected for.
    int uploadedSlices = -1;
    int uploadedWidth = -1;

    // Frame helpers (VolumeRenderer_frames.cpp).
    void clampTargetSizes();
    // One off-screen colour texture of size x size with its wrap mode,
    // internal format and pixels (null: undefined).
    void buildTargetTexture(int id, int size, GLint wrap, GLint internalFormat, const unsigned char* pixels);
    bool volumePassHasTextures() const;
    void drawVolumePass();
    void drawFinalImage();

    // Texture helpers (VolumeRenderer_textures.cpp).
    void deleteStacks();
    bool buildStack(TextureBuild::StackAxis axis, std::vector<GLuint>& names, int maxTextureSize);
    void refuse3DTextures();


    // What createFramebufferTextures last built, so that frames without
    // data, which ask for the targets every frame, rebuild them only when a
    // size or the background changed. initializeGL forgets it.
    struct TargetRecord
    {
        bool valid = false;
        int full = 0, lod = 0;
        QRgb background = 0;
    } targetsBuilt;
    bool quadBufferWarned = false;
    // Bounds of each brick of brickData, by brick index.
    std::vector<TextureBuild::BrickBounds> brickBounds;
};

// The 3D view's setting slots: render quality and off-screen targets, lights,
// stereo, the transfer-function slots of the two editors, the 3D cursor from
// the slice views and the working directory. Each writes the renderer's
// members or hands the values to a renderer operation, then redraws as the
// editors expect.
#include "QtGLWidget.h"

#include "ViewLogic.h"

#include <cstdio>

// --- render settings ---

void QtGLWidget::rendersettings_framebuffer_slot(int n)
{
    // A size of 0 is stored, but no textures are made for it and nothing is redrawn.
    renderer.framebufferSize = n;
    if (n == 0)
        return;
    runGL([this] { calls().createFramebufferTextures(); });
    redraw_event();
}

void QtGLWidget::rendersettings_framebuffer_lod_slot(int n)
{
    // The size must be stored before the textures are made. createFramebufferTextures takes no
    // arguments and serves both this size and the full one, so it can only learn them from the
    // renderer.
    renderer.framebufferSizeLod = n;
    if (n == 0)
        return;
    runGL([this] { calls().createFramebufferTextures(); });
    redraw_event();
}

void QtGLWidget::rendersettings_postprocess_slot(int v)
{
    // The control counts in percent: 50 becomes 0.5.
    renderer.postprocessAmount = float(double(v) / 100.0);
    runGL([this] { calls().updatePostprocess(); });
    updateGL();
}

void QtGLWidget::rendersettings_silhouettes_slot(int v)
{
    renderer.silhouetteAmount = float(double(v) / 100.0);
    updateGL();
}

void QtGLWidget::rendersettings_numbslices_slot(int n)
{
    std::printf("numbslices: %d\n", n);
    // Sets the full count and the count in use together, whereas the slot for the reduced count
    // leaves numSlices alone.
    renderer.numSlicesFull = n;
    renderer.numSlices = n;
    // The lookup tables are uploaded again after the slice numbers have changed, as in the other
    // slots that set a slice count.
    runGL([this] { calls().uploadLUTs(); });
    redraw_event();
}

void QtGLWidget::rendersettings_numbsliceslod_slot(int n)
{
    renderer.numSlicesLod = n;
    runGL([this] { calls().uploadLUTs(); });
    redraw_event();
}

void QtGLWidget::rendersettings_numbsliceslodtoggle_slot(int on)
{
    renderer.sliceLodOn = on;
    runGL([this] { calls().uploadLUTs(); });
    redraw_event();
}

void QtGLWidget::rendersettings_framebuffertoggle_slot(int on)
{
    renderer.framebufferLodOn = on;
    redraw_event();
}

void QtGLWidget::rendersettings_postprocesstoggle_slot(int on)
{
    renderer.postprocessOn = on;
    redraw_event();
}

void QtGLWidget::rendersettings_maxtexturesize_slot(int n)
{
    // Takes effect at the next load or resampling.
    volumeData.maxDims = Int3{n, n, n};
}

void QtGLWidget::rendersettings_renderquality_slot(float q)
{
    // Both sizes are derived from the dimensions of the volume loaded now together with q, so the
    // same q can give other sizes for another volume.
    ViewLogic::QualitySizes s = ViewLogic::qualitySizes(volumeData.width, volumeData.height, volumeData.depth, q);
    renderer.numSlicesFull = s.slices;
    renderer.numSlices = s.slices;
    renderer.framebufferSize = s.framebuffer;
    // The three steps share one runGL call and follow the assignments above, because none of them
    // is passed the new sizes.
    runGL([this] {
        calls().createFramebufferTextures();
        calls().uploadLUTs();
        calls().updatePostprocess();
    });
    redraw_event();
}

void QtGLWidget::rendersettings_renderqualitylod_slot(float q)
{
    ViewLogic::QualitySizes s = ViewLogic::qualitySizes(volumeData.width, volumeData.height, volumeData.depth, q);
    // Only the reduced-detail pair changes here. The full sizes and the count in use stay as they
    // are.
    renderer.numSlicesLod = s.slices;
    renderer.framebufferSizeLod = s.framebuffer;
    runGL([this] {
        calls().createFramebufferTextures();
        calls().uploadLUTs();
        calls().updatePostprocess();
    });
    redraw_event();
}

// The fourth value of the signal is accepted and ignored.
void QtGLWidget::rendersettings_channelmode_slot(int r, int g, int b, int)
{
    renderer.channelR = r;
    renderer.channelG = g;
    renderer.channelB = b;
    redraw_event();
}

// --- lighting and stereo ---

void QtGLWidget::light_altitude_slot(float a)
{
    renderer.lightAltitude = a;
    redraw_event();
}

void QtGLWidget::light_azimuth_slot(float a)
{
    renderer.lightAzimuth = a;
    redraw_event();
}

void QtGLWidget::light_colour_slot(Vector ambient, Vector diffuse, Vector specular)
{
    // Before OpenGL exists this waits for the renderer's initialisation,
    // which would otherwise put its default colours over these.
    runGL([this, ambient, diffuse, specular] { calls().setLightColours(ambient, diffuse, specular); });
    redraw_event();
}

void QtGLWidget::light_volshader_slot(int model)
{
    runGL([this, model] { calls().setLightingModel(model); });
    redraw_event();
}

void QtGLWidget::light_gooch_lighting_slot(Vector warm, Vector cool, int contribution, int exponent,
                                           int alphaThreshold, int degenerateThreshold)
{
    // Captures by copy, so the colours and numbers are still valid if the work runs after this
    // slot has returned.
    runGL([=] { calls().setGooch(warm, cool, contribution, exponent, alphaThreshold, degenerateThreshold); });
    redraw_event();
}

void QtGLWidget::stereo_onoff_slot(int on)
{
    renderer.stereoOn = on;
    redraw_event();
}

void QtGLWidget::stereo_rendermode_slot(int mode)
{
    renderer.stereoMode = mode;
    redraw_event();
}

void QtGLWidget::stereo_seperation_slot(float s)
{
    renderer.stereoSeparation = s;
    redraw_event();
}

// --- transfer functions ---

void QtGLWidget::hist_tfunc_slot(const std::vector<Vector>& cp, float graphsize, float border, int mode, int)
{
    // The points arrive by reference to the sender's list, and the capture copies them. A captured
    // reference could dangle when runGL puts the work off.
    runGL([this, cp, graphsize, border, mode] { calls().setCurveLUT(cp, graphsize, border, mode); });
    redraw_event();
}

void QtGLWidget::hist_transfer_function_all_slot(const std::vector<Vector>& r, const std::vector<Vector>& g,
                                                 const std::vector<Vector>& b, const std::vector<Vector>& ra,
                                                 const std::vector<Vector>& ga, const std::vector<Vector>& ba,
                                                 float graphsize, float border)
{
    // Copies six curves: three for the colour channels, then three for their alpha counterparts in
    // the same red, green, blue order. They all have one type, so a changed order would go
    // unnoticed by the compiler.
    runGL([=] { calls().setCurvesLUT(r, g, b, ra, ga, ba, graphsize, border); });
    redraw_event();
}

void QtGLWidget::hist_reset_transfer_function_parameters_slot(
    int rMin, int rMax, int gMin, int gMax, int bMin, int bMax, int raMin, int raMax, int gaMin, int gaMax,
    int baMin, int baMax, int rBright, int rCont, int gBright, int gCont, int bBright, int bCont, int raBright,
    int raCont, int gaBright, int gaCont, int baBright, int baCont, bool rInv, bool gInv, bool bInv, bool raInv,
    bool gaInv, bool baInv)
{
    // The channels run r, g, b, ra, ga, ba. Channel i has its pair at 2i and 2i + 1 in the first
    // two lists and its flag at i in the third. For ga, i is 4: gaMin and gaMax are entries 8 and
    // 9, as are gaBright and gaCont, and gaInv is entry 4.
    TransferParameters p{{rMin, rMax, gMin, gMax, bMin, bMax, raMin, raMax, gaMin, gaMax, baMin, baMax},
                         {rBright, rCont, gBright, gCont, bBright, bCont, raBright, raCont, gaBright, gaCont,
                          baBright, baCont},
                         {rInv, gInv, bInv, raInv, gaInv, baInv}};
    calls().setTransferParameters(p); // stores values only
    redraw_event();
}

void QtGLWidget::tfunc_brightcontrast_shader_slot(int mode, int bright, int cont)
{
    runGL([=] { calls().setBrightContrast(mode, bright, cont); });
    redraw_event();
}

void QtGLWidget::tfunc_threshold_shader_slot(int mode, int tmin, int tmax)
{
    runGL([=] { calls().setThreshold(mode, tmin, tmax); });
    redraw_event();
}

void QtGLWidget::tfunc_invert_slot(int mode, int togglestate)
{
    // A state of 3 asks for the table itself to be inverted, which needs OpenGL and so goes
    // through runGL. Other states only record the flags.
    if (togglestate == 3)
        runGL([this, mode] { calls().invertLUT(mode); });
    else
        calls().setInvertFlags(mode, togglestate); // flags only, nothing rebuilt
    redraw_event();
}

void QtGLWidget::tfunc_histoupdate_slot(int toggle)
{
    // Stored before the update, which takes no argument and so has to find the choice in the
    // renderer.
    renderer.lutHistogram = toggle;
    calls().updateHistogram();
}

void QtGLWidget::tfunc_rebuild_histogram_slot()
{
    // Before a volume is loaded there are no voxels to count.
    if (volumeData.voxels)
        calls().updateHistogram();
}

// Does nothing, but createConnections takes its address for the slider-released signal, so
// removing it means removing that connection too.
void QtGLWidget::tfunc_slider_released_slot() {}
void QtGLWidget::tfunc_histequ_slot(int, int) {}
void QtGLWidget::tfunc_contstrat_slot(int, int) {}
void QtGLWidget::hist_tfunc16bit_slot(const std::vector<Vector>&, float, float, int, int) {}
void QtGLWidget::brightcontrast_slot(int, int) {}
void QtGLWidget::thresholdmin_slot(int) {}
void QtGLWidget::thresholdmax_slot(int) {}
void QtGLWidget::threshold_slot(int, int) {}

// --- 3D cursor and working directory ---

namespace {

// Stores the cursor twice: as the voxel index and as a position measured from the middle of the
// volume. In a volume 256 wide, x = 100 gives 100 - 128 = -28, and x = 128 gives 0. Without a
// volume the click is ignored, since there is no size to centre on.
void placeCursor(QtGLWidget& view, Vector voxel)
{
    if (!view.volumeData.voxels)
        return;
    const VolumeData& v = view.volumeData;
    view.renderer.cursorVoxel = voxel;
    view.renderer.cursorPosition = Vector(float(double(voxel.x) - v.width * 0.5),
                                          float(double(voxel.y) - v.height * 0.5),
                                          float(double(voxel.z) - v.depth * 0.5));
    view.redraw_event();
}

} // namespace

// The first argument of clickedVoxel names the slice view: 0 for XY, 1 for XZ, 2 for YZ. The slice
// position and the mouse position are passed on, while the unnamed parameters are there only to
// fit the signal shared by the three views.
void QtGLWidget::sliceframe_pixelXY_slot(int x, int y, int z, int, int, int, int mx, int my, int, int)
{
    placeCursor(*this, ViewLogic::clickedVoxel(0, x, y, z, mx, my));
}

void QtGLWidget::sliceframe_pixelXZ_slot(int x, int y, int z, int, int, int, int mx, int my, int, int)
{
    placeCursor(*this, ViewLogic::clickedVoxel(1, x, y, z, mx, my));
}

void QtGLWidget::sliceframe_pixelYZ_slot(int x, int y, int z, int, int, int, int mx, int my, int, int)
{
    placeCursor(*this, ViewLogic::clickedVoxel(2, x, y, z, mx, my));
}

// Only remembers the directory. The main window sends it through currentworkingdir_signal.
void QtGLWidget::setcurrentworkingdir_slot(QString dir) { currentWorkingDir = dir; }

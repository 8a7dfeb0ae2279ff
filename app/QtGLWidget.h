#pragma once
// The 3D view: the OpenGL widget in the centre of the main window, and the
// owner of the volume, the renderer and the volume reader for the whole run.
// Editors reach it through its slots (connected by the main window); the main
// window and the settings reader write its members and its renderer's members
// directly and then call redraw_event().
//
// Qt initialises OpenGL only when the widget is first shown, after the
// settings have been applied, so every default is set at construction and
// initializeGL() keeps what was written before. GL work asked for before that
// (texture uploads, targets, lookup tables, lights) is queued and done right
// after the renderer's initialisation; later it runs at once with the context
// made current.
//
// This file declares the whole widget. Its sources are split by concern:
// QtGLWidget.cpp (life cycle, redraw, input), QtGLWidget_settings.cpp (render
// settings, lights, stereo, transfer functions, cursor), QtGLWidget_clip.cpp
// (the clip-plane slots),
// QtGLWidget_edit.cpp (collapse to one channel, 16-to-8-bit remap),
// QtGLWidget_crop.cpp (crop, inverse crop, recentre, realign),
// QtGLWidget_iso.cpp (iso-surfaces: extraction, list, files, crop),
// QtGLWidget_measure.cpp (picking on the planes, the measurement slots),
// QtGLWidget_movie.cpp (the movie slots),
// QtGLWidget_filters.cpp (filters and the cell analysis).
#include "IsoSurface.h"
#include "MeasurementLists.h"
#include "PlanePicking.h"
#include "RendererCalls.h"
#include "VOLIO.h"
#include "Vector.h"
#include "VolumeData.h"
#include "VolumeRenderer.h"

#include <QFont>
#include <QImage>
#include <QOpenGLWidget>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

// What a mouse movement does (member mouseMode).
enum MouseMode {
    MOUSE_NONE = -1,
    MOUSE_ROTATE = 0,
    MOUSE_DRAG_PLANE = 1,
    MOUSE_ZOOM = 2,
    MOUSE_PAN = 3,
};

class QtGLWidget : public QOpenGLWidget
{
    Q_OBJECT

public:
    QtGLWidget(QWidget* parent = nullptr, const char* name = nullptr);
    ~QtGLWidget() override;

    // --- members (the rest of the program reads and writes them directly) ---
    VolumeData volumeData;
    VolumeRenderer renderer;
    VOLIO volio;
    IsoSurface isoSurface;
    int redrawFlag;
    int mouseMode;
    float mouseWheelSensitivity;
    Vector lastMouse;
    Vector currentMouse;
    float mouseDx, mouseDy;
    int panStartX, panStartY;
    QFont overlayFont;
    QString currentWorkingDir;
    int clipActive;

    // Draws one frame at once when OpenGL is initialised (the frame exists in
    // the widget's framebuffer when this returns); otherwise only schedules a
    // repaint.
    void updateGL();
    // A fresh frame read back by the renderer (grabFrame), rendered
    // synchronously first; a null image before OpenGL is initialised.
    QImage grabRendering();

    // Runs GL work with the view's context current, or queues it until the
    // renderer is initialised. Work must read the state it needs when it runs.
    void runGL(std::function<void()> work);
    bool glReady() const { return initialised; }

    // The renderer operations the view calls; the forwarder to `renderer`
    // unless a test has put a recorder in its place (not owned then; nullptr
    // restores the forwarder).
    RendererCalls& calls() { return *rendererCalls; }
    void setRendererCalls(RendererCalls* replacement);

    // Picking and clip-plane services used by the input handlers.
    bool pick_selected_cutplane(int x, int y);
    bool pick_any_cutplane(int x, int y);
    void pick_measure_point(int x, int y, int edit);
    // Index of the selected clip plane (the highest with state 1), or -1.
    int selectedCutplane() const;
    // The frame (a ClipEdit::FrameKind) in which a render mode draws the
    // voxels: the crops test the planes there.
    static int cropFrameKind(int renderMode);

    // Set by the slice views' save_sectionimage_slot: 1 when the section
    // image was saved, 0 when not; -1 before (nothing answered).
    int sectionImageSaved = -1;
    QString sectionImageFailure; // "file: cause" when not saved

signals:
    void measure_point_signal(Vector);
    void measure_editpoint_signal(Vector);
    void measure_editpoint_select_signal(int);
    void measure_savecutplane_signal(int, float, float, float);
    void measure_close_signal();
    void tfunc_16bit_histogram_signal(double*, double*);
    void arc_mode_signal();
    void frames_redraw_signal();
    void single_channel_signal();
    void dragndrop_signal(QString);
    void openImageDir_signal(QString);
    void cutplane_enableplanepanel_signal();
    void cutplane_selected_signal(int, int);
    void cutplane_selectedupdate_signal(int, int);
    void cutplane_planeslider_signal(int);
    void cutplane_unselect_signal();
    void tfunc_histogram_signal(double*);
    void isosurface_addnew_signal(QString, Vector);
    void save_sectionimage_signal(QString, int, int);

public slots:
    // Clip planes (QtGLWidget_clip.cpp): selection, draw modes, channel
    // flags, slide and tilts of the selected plane, files, and the plane
    // restored with a measurement. Those marked internal are the view's own.
    void cutplane_select_slot(int selected); // internal
    void cutplane_invert_slot(int selected);
    void cutplane_load_slot(QString fn);
    void cutplane_save_slot(QString fn);
    void cutplane_showall_slot(int selected);
    void cutplane_resetall_slot();
    void cutplane_resetcurrent_slot();
    void cutplane_redclip_slot();
    void cutplane_greenclip_slot();
    void cutplane_blueclip_slot();
    void cutplane_isoclip_slot();
    void cutplane_applyall_drawmode_slot();
    void cutplane_interact_clicked_slot(int mode);
    void cutplane_unselect_slot();
    void cutplane_selected_slot(int index);
    void cutplane_planeslider_slot(float dist);  // internal
    void cutplane_planerot1_slot(float ang);     // internal
    void cutplane_planerot2_slot(float ang);     // internal
    void cutplane_rendermode_slot(int mode);
    void cutplane_interact(float dy); // internal
    void measure_setcutplane_slot(int selected, float translate, float rotang1, float rotang2);

    // Volume edits against the planes (QtGLWidget_crop.cpp): rewrite the
    // voxels, reload the textures, redraw the view and the slice views.
    void cutplane_recentre_slot();
    void cutplane_crop_slot();
    void cutplane_realign_slot();
    void cutplane_invcrop_slot();

    // Render settings.
    void rendersettings_framebuffer_slot(int n);
    void rendersettings_framebuffer_lod_slot(int n);
    void rendersettings_postprocess_slot(int v);
    void rendersettings_silhouettes_slot(int v);
    void rendersettings_numbslices_slot(int n);
    void rendersettings_numbsliceslod_slot(int n);
    void rendersettings_numbsliceslodtoggle_slot(int on);
    void rendersettings_framebuffertoggle_slot(int on);
    void rendersettings_postprocesstoggle_slot(int on);
    void rendersettings_maxtexturesize_slot(int n);
    void rendersettings_renderquality_slot(float q);
    void rendersettings_renderqualitylod_slot(float q);
    void rendersettings_channelmode_slot(int r, int g, int b, int i);

    // Lighting and stereo.
    void light_altitude_slot(float a);
    void light_azimuth_slot(float a);
    void light_colour_slot(Vector ambient, Vector diffuse, Vector specular);
    void light_volshader_slot(int model);
    void light_gooch_lighting_slot(Vector warm, Vector cool, int contribution, int exponent, int alphaThreshold,
                                   int degenerateThreshold);
    void stereo_onoff_slot(int on);
    void stereo_rendermode_slot(int mode);
    void stereo_seperation_slot(float s);

    // The 3D cursor from a click in a slice view (ten ints: the view's slices,
    // the colour, the click in image pixels, the view's size).
    void sliceframe_pixelXY_slot(int x, int y, int z, int r, int g, int b, int mx, int my, int w, int h);
    void sliceframe_pixelXZ_slot(int x, int y, int z, int r, int g, int b, int mx, int my, int w, int h);
    void sliceframe_pixelYZ_slot(int x, int y, int z, int r, int g, int b, int mx, int my, int w, int h);

    // The redraw idiom every change of view state ends with.
    void redraw_event();

    // Transfer functions.
    void tfunc_rebuild_histogram_slot();
    void tfunc_histequ_slot(int, int);
    void tfunc_contstrat_slot(int, int);
    void tfunc_brightcontrast_shader_slot(int mode, int bright, int cont);
    void tfunc_threshold_shader_slot(int mode, int tmin, int tmax);
    void tfunc_invert_slot(int mode, int togglestate);
    void tfunc_slider_released_slot();
    void tfunc_histoupdate_slot(int toggle);
    void hist_tfunc_slot(const std::vector<Vector>& cp, float graphsize, float border, int mode, int slice_toggle);
    void hist_transfer_function_all_slot(const std::vector<Vector>& r, const std::vector<Vector>& g,
                                         const std::vector<Vector>& b, const std::vector<Vector>& ra,
                                         const std::vector<Vector>& ga, const std::vector<Vector>& ba,
                                         float graphsize, float border);
    void hist_reset_transfer_function_parameters_slot(
        int rMin, int rMax, int gMin, int gMax, int bMin, int bMax, int raMin, int raMax, int gaMin, int gaMax,
        int baMin, int baMax, int rBright, int rCont, int gBright, int gCont, int bBright, int bCont,
        int raBright, int raCont, int gaBright, int gaCont, int baBright, int baCont, bool rInv, bool gInv,
        bool bInv, bool raInv, bool gaInv, bool baInv);
    void hist_tfunc16bit_slot(const std::vector<Vector>&, float, float, int, int);

    // Volume edits (QtGLWidget_edit.cpp): rewrite the voxels, then reload
    // the textures and tell the slice views and editors.
    void tfunc_collapse_slot();
    void tfunc_remap16bit_slot(int min_l, int max_l, const std::vector<Vector>& lum, int min_o, int max_o,
                               const std::vector<Vector>& opa);

    void setcurrentworkingdir_slot(QString dir);

    // Movies (QtGLWidget_movie.cpp): numbered PNG frames in dn, under a
    // progress dialogue with parent as its parent; each returns when the
    // movie has ended or was cancelled.
    void movie_orthosectmovie_slot(QWidget* parent, int sampling, int preview, QString dn);
    void movie_rotmovie_slot(QWidget* parent, int sampling, int preview, QString dn, int x, int y, int z,
                             float ang);
    void movie_crossfademovie_slot(QWidget* parent, int sampling, int preview, QString dn, int x, int y, int z,
                                   float ang, int ch1, int ch2, int ch3);
    void movie_fademovie_slot(QWidget* parent, int sampling, int preview, QString dn, int x, int y, int z,
                              float ang, int ch1, int ch2, int ch3);
    void movie_clipmovie_slot(QWidget* parent, int sampling, int preview, QString dn, int x, int y, int z,
                              float ang, int clipmode, int clipafterrot);

    // Iso-surfaces (QtGLWidget_iso.cpp). channels points at three flags
    // (red, green, blue); the get slot writes its outputs during the call.
    void isosurface_new_slot(QString name, int quality, int value, int smooth, Vector col, bool* channels,
                             int clpstate);
    void isosurface_get_slot(QString name, int* quality, int* value, int* smooth, Vector* col, int* nv, int* nf,
                             int* clpstate);
    void isosurface_del_slot(QString name);
    void isosurface_update_slot(QString oldname, QString name, int quality, int value, int smooth, Vector col,
                                bool* channels, int clpst);
    void isosurface_load_slot(QString fn);
    void isosurface_save_slot();
    void isosurface_crop_slot(int selected);

    // Filters and the cell analysis (QtGLWidget_filters.cpp): rewrite the
    // voxels, then reload the textures and rebuild the slice views. The
    // channel list of filter_slot is not read.
    void filter_slot(int filter_type, int size, double sigma, int dim, const std::vector<bool>& channels);
    void filter_event();
    void vertfinder_event();
    void label_event();

    // Measuring (QtGLWidget_measure.cpp): recording states, then the drawing
    // copy of the measuring editor's list.
    void measure_start_slot();
    void measure_pause_slot();
    void measure_edit_slot();
    void measure_stop_slot();
    void measure_selected_vertindex_slot(int index);
    void measure_add_item_slot(const std::vector<Vector>& pnts, int draw_mode);
    void measure_update_item_slot(int index, const std::vector<Vector>& pnts, int draw_mode);
    void measure_delete_item_slot(int index);
    void measure_update_current_slot(int index);
    void measure_update_current_drawmode_slot(int drawmode);
    void measure_update_current_verts_slot(const std::vector<Vector>& pnts);
    void measure_eval_triangles_slot(int index);
    void measure_evalcurrent_triangles_slot();
    void measure_clearall_slot();

    // Declared for the editors' wiring; no signal reaches them.
    void brightcontrast_slot(int, int);
    void thresholdmin_slot(int);
    void thresholdmax_slot(int);
    void threshold_slot(int, int);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;

private:
    // The level-of-detail switch of a button press (on) and release (off).
    void lodOnPress(bool withPostprocess);
    // The tilt of the selected plane shared by the two tilt slots.
    void tiltSelectedPlane(int axis, float ang);
    // Crop (inverse: inverse crop) under its progress dialogue, then reload.
    void cropAgainstPlanes(bool inverse);

    // The texts drawn over the GL frame: frames per second and scale bar.
    void drawOverlayTexts();
    // The renderer's measurement containers, bound for the list operations.
    MeasurementLists measureLists();
    // The mouse ray through the last frame's pick matrices; false: no ray.
    bool pickRay(int x, int y, Vector& nearPoint, Vector& farPoint) const;
    // Nearest hit on the fan of plane only, or of all six planes for -1.
    PlanePicking::Hit pickCutplanes(int x, int y, int only) const;
    // Runs the extractor into mesh (the driver the smoothing level picks)
    // and scales the result to the volume's proportions.
    void extractSurface(Mesh& mesh, int quality, int value, int smooth, bool* channels);
    // After an edit of the voxels (filters, collapse, crop by a surface,
    // labelling): texture reload, slice views, redraw.
    void afterVoxelEdit();

    RendererForwarder forwarder;
    RendererCalls* rendererCalls;
    bool initialised = false;
    std::vector<std::function<void()>> pendingGL;
};

#pragma once
// The render-settings page: still and on-move render quality, the on-move
// switch, the post-processing amount and switch, the texture-size limit, and
// (built hidden) explicit slice counts, off-screen sizes, their level-of-
// detail switches and channel enables. The main window writes some of its
// values directly (settings file, quality presets) and calls refresh(),
// which re-sends the stored values through the page's own slots.
#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QtButtonGroupBox;

class QtRenderSettingsWidget : public QWidget
{
    Q_OBJECT

public:
    QtRenderSettingsWidget(QWidget* parent, const char* name);
    void create();
    // Texture size, post-processing, quality, on-move quality: each re-sent.
    void refresh();

    int renderQuality = 10;
    int renderQualityOnMove = 10;
    int maxTextureSize = 0; // 0: none chosen yet
    int postProcess = 100;  // percent
    int numbSlices = 0;
    int numbSlicesLod = 0;
    int frameBufferSize = 0;
    int frameBufferSizeLod = 0;
    int channelRed = 1, channelGreen = 1, channelBlue = 1, channelFourth = 1;

    QtButtonGroupBox* channelGroup = nullptr;
    QComboBox* maxTextureSizeCombo = nullptr;
    QSlider* qualitySlider = nullptr;
    QSlider* qualityOnMoveSlider = nullptr;
    QPushButton* qualityOnMoveButton = nullptr;
    QtButtonGroupBox* qualityOnMoveGroup = nullptr;
    QSlider* numbSlicesSlider = nullptr;
    QSlider* fboSizeSlider = nullptr;
    QPushButton* subSliceButton = nullptr;
    QSlider* numbSlicesLodSlider = nullptr;
    QPushButton* subSampleButton = nullptr;
    QSlider* minFboSizeSlider = nullptr;
    QPushButton* postProcessButton = nullptr;
    QtButtonGroupBox* postprocessGroup = nullptr;
    QSlider* postprocessSlider = nullptr;
    QLabel *qualityLabel = nullptr, *qualityOnMoveLabel = nullptr, *numbSlicesLabel = nullptr,
           *fboSizeLabel = nullptr, *numbSlicesLodLabel = nullptr, *minFboSizeLabel = nullptr,
           *postprocessLabel = nullptr;
    // The groups numbered as the page builds them (1 channels ... 9 post-processing).
    QWidget* groups[10] = {};

signals:
    void rendersettings_framebuffer_signal(int);
    void rendersettings_framebuffer_lod_signal(int);
    void rendersettings_maxtexturesize_signal(int);
    void rendersettings_numbsliceslodtoggle_signal(int);
    void rendersettings_numbslices_signal(int);
    void rendersettings_numbsliceslod_signal(int);
    void rendersettings_postprocess_signal(int);
    void rendersettings_framebuffertoggle_signal(int);
    void rendersettings_postprocesstoggle_signal(int);
    void rendersettings_silhouettes_signal(int);
    void rendersettings_channelmode_signal(int, int, int, int);
    void rendersettings_renderqualitylod_signal(float);
    void rendersettings_renderquality_signal(float);

private slots:
    void channel_button_event(int id);
    void renderquality_event(int j);
    void renderqualitylod_event(int j);
    void maxtexturesize_event(int j);
    void numbsliceslod_event(int j);
    void numbslices_event(int j);
    void postprocess_event(int j);
    void fbosize_event(int j);
    void min_fbosize_event(int j);
    void numbsliceslodtoggle_event();
    void framebuffertoggle_event();
    void postprocesstoggle_event();
    void renderquality_lodtoggle_event();

private:
    QtButtonGroupBox* labelAboveSlider(QWidget* parent, QLabel*& label, const char* text, QSlider*& slider,
                                       const char* name, int min, int max, int pageStep, int tick, int position,
                                       void (QtRenderSettingsWidget::*slot)(int));
    // Slider slot body: set the slider, store, label, then the caller sends.
    void showValue(QSlider* slider, int& store, QLabel* label, const char* text, int value);
};

#pragma once
// The modal dialogue of one surface in the iso-surface editor: its name, the
// vertex and face counts, the extraction sliders, the colour swatch, the
// clip toggle, "Crop Data" and OK/CANCEL. The page builds one per New or
// edit, connects the controls to its own handlers and runs it through
// ModalDialogue, so tests drive it without exec().
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

class QtIsoSurfaceItemDialogue : public QDialog
{
    Q_OBJECT

public:
    QtIsoSurfaceItemDialogue(QWidget* parent, const QString& name, int vertices, int faces, bool clipOn);

    // Fills the 32 x 32 swatch with the colour.
    void showColour(const QColor& colour);

    QLineEdit* nameField = nullptr;
    QLineEdit* vertexField = nullptr;
    QLineEdit* faceField = nullptr;
    QLabel* qualityLabel = nullptr;
    QSlider* qualitySlider = nullptr;
    QLabel* smoothingLabel = nullptr;
    QSlider* smoothingSlider = nullptr;
    QLabel* valueLabel = nullptr;
    QSlider* valueSlider = nullptr;
    QLabel* swatch = nullptr;
    QPushButton* changeButton = nullptr;
    QPushButton* clipButton = nullptr;
    QPushButton* cropButton = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;
};

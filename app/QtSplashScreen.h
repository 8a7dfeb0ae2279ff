#pragma once
// The start-up image, shown centred (on the settings' main screen) while the
// main window is built; a click hides it, finish() closes and deletes it.
#include <QPixmap>
#include <QWidget>

class QtSplashScreen : public QWidget
{
    Q_OBJECT

public:
    QtSplashScreen(const QPixmap& pixmap, int mainScreen);

    QPixmap pixmap;

public slots:
    void finish();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
};

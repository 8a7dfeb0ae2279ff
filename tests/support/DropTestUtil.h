#pragma once
// Drags and drops a MIME payload on a widget as the window system would;
// returns whether the drag was accepted (the drop is sent either way, as a
// page must ignore a drop it cannot use).
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

inline bool dropOn(QWidget* target, QMimeData* data)
{
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &dropped);
    return enter.isAccepted();
}

// A drop of one local file name, as a file manager sends it.
inline bool dropFileOn(QWidget* target, const QString& fileName)
{
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(fileName)});
    return dropOn(target, &data);
}

#pragma once
// Dropping a file on a window, one rule for every page that takes drops and
// for the 3D view: a drag is accepted when it offers its data in any text
// format (a dragged file comes as "text/uri-list"), and a drop yields the
// local file name of its first URL (empty when it has none, which callers
// ignore).
#include <QDragEnterEvent>
#include <QMimeData>
#include <QString>
#include <QStringList>
#include <QUrl>

inline bool acceptsFileDrag(const QMimeData* data)
{
    if (!data)
        return false;
    const QStringList formats = data->formats();
    for (const QString& f : formats)
        if (f.startsWith(QLatin1String("text/")))
            return true;
    return false;
}

// Whether a dropped or dispatched name is a file of the page's kind: it
// contains the extension, in lower or upper case, anywhere (".Obj" is not
// taken, "a.obj.bak" is).
inline bool namesExtension(const QString& name, const QString& lowerCase)
{
    return !name.isEmpty() && (name.contains(lowerCase) || name.contains(lowerCase.toUpper()));
}

// The drag-enter body the pages and the view share.
inline void answerFileDrag(QDragEnterEvent* e)
{
    if (acceptsFileDrag(e->mimeData()))
        e->acceptProposedAction();
    else
        e->ignore();
}

inline QString droppedFileName(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return QString();
    const QList<QUrl> urls = data->urls();
    return urls.isEmpty() ? QString() : urls.first().toLocalFile();
}

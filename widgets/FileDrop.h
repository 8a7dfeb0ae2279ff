#pragma once
// Dropping a file on a window: a drag is accepted when it carries text or
// URLs, and a drop yields the local file name of its first URL (empty when
// it has none, which callers ignore).
#include <QMimeData>
#include <QString>
#include <QUrl>

inline bool acceptsFileDrag(const QMimeData* data)
{
    return data && (data->hasText() || data->hasUrls());
}

inline QString droppedFileName(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return QString();
    const QList<QUrl> urls = data->urls();
    return urls.isEmpty() ? QString() : urls.first().toLocalFile();
}

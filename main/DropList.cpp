// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/DropList.h"

#include <QMimeData>
#include <QUrl>

QStringList LocalFilesFromUriList(const QByteArray& uriList)
{
    QStringList files;
    qsizetype start = 0;
    while (start < uriList.size()) {
        qsizetype end = uriList.indexOf('\n', start);
        if (end < 0)
            end = uriList.size();
        QByteArray line = uriList.mid(start, end - start).trimmed();
        start = end + 1;
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        QUrl url = QUrl::fromEncoded(line, QUrl::StrictMode);
        if (!url.isValid() || !url.isLocalFile())
            continue;
        // Another host's file is not ours; Qt would turn it (and "localhost")
        // into "//host/path", which here names a folder of the root.
        if (!url.host().isEmpty() && url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0)
            continue;
        url.setHost(QString());
        const QString path = url.toLocalFile();
        // A relative path ("file:name") would be taken from our working
        // folder; a path with a NUL cannot name a file.
        if (path.startsWith(u'/') && !path.contains(QChar(0)))
            files.append(path);
    }
    return files;
}

QStringList LocalFilesOfDrop(const QMimeData* mime)
{
    if (!mime)
        return {};
    const QString type = QStringLiteral("text/uri-list");
    if (mime->hasFormat(type))
        return LocalFilesFromUriList(mime->data(type));
    QStringList files;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            files.append(url.toLocalFile());
    return files;
}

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
        const QUrl url = QUrl::fromEncoded(line, QUrl::StrictMode);
        if (!url.isValid() || !url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        // A path with a NUL cannot name a file.
        if (!path.isEmpty() && !path.contains(QChar(0)))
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

/*
 * Turns the name confirmed in the save dialog into an absolute path, or into nothing.
 */
#include "savepath.h"

#include <QDir>
#include <QFileInfo>

std::optional<QString> completeSavePath(const QString& confirmed)
{
    if (confirmed.isEmpty())
        return std::nullopt;
    const QFileInfo info(confirmed);
    if (!info.dir().exists())
        return std::nullopt;
    QString path = info.absoluteFilePath();
    // "out" becomes "out.txt", but an existing file "out" keeps its name.
    if (info.suffix().isEmpty() && !info.exists())
        path += QStringLiteral(".txt");
    return path;
}

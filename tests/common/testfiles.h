#pragma once

// Files as the suites look at them: paths for the core, contents, the
// reference bytes of a whole output file, and the process's open descriptors.
#include "combination/lines.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTest>

#include <filesystem>

namespace testfiles {

inline std::filesystem::path pathOf(const QString& path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

inline QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

inline void writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(data), qint64(data.size()));
}

inline QByteArray referenceFile(int length)
{
    QByteArray bytes;
    for (std::int64_t i = 0; i < combination::combinationCount(length); ++i)
        bytes += QByteArray::fromStdString(combination::buildLine(i, length));
    return bytes;
}

inline int openDescriptors()
{
    return int(QDir("/proc/self/fd").entryList(QDir::Files | QDir::System).size());
}

} // namespace testfiles

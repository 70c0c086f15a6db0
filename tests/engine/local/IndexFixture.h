// Writes small local recording folders byte by byte for the index tests.
#pragma once

#include "app/WallClock.h"
#include "tools/varpen-sample/LocalFolder.h"
#include "tests/support/WriteFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QtTest>

namespace IndexFixture {

// The default negative count writes the real number of records into the header. Any other count is
// written as given, so a test can make the header disagree with the records that follow it.
inline QByteArray Index(const QList<QByteArray>& records, qint64 count = -1)
{
    QByteArray bytes = LocalFolder::indexHeader(std::uint32_t(count < 0 ? records.size() : count));
    for (const QByteArray& r : records)
        bytes += r;
    return bytes;
}

inline void Write(const QString& path, const QByteArray& bytes)
{
    WriteFile(path, bytes);
}

// The text must be in the form yyyy-MM-dd hh:mm:ss. It is read with no zone, the same way for
// every fixture time.
inline qint64 At(const QString& text)
{
    return WallSeconds(QDateTime::fromString(text, "yyyy-MM-dd hh:mm:ss"));
}

inline LocalFolder::ChannelRecord Channel(const char* source, int number, int channel)
{
    return LocalFolder::ChannelRecord{QByteArray(source), number, channel};
}

}  // namespace IndexFixture

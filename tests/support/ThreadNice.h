// The priority of this process's threads, read by their names.
#pragma once

#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

#include <sys/resource.h>

// The nice values of this process's threads of that name (none: no such thread).
inline QList<int> NiceOfThreads(const QString& name)
{
    QList<int> nices;
    QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && QString::fromLatin1(comm.readAll().trimmed()) == name)
            nices << getpriority(PRIO_PROCESS, id_t(tid.toInt()));
    }
    return nices;
}

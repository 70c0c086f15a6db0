/*
 * Turns a list of recordings into table rows on a thread of its own, one row per recording, each
 * handed out by signal. After each row, run waits until the owner answers with OnStartNow, or lets
 * everything go with ReleaseWait. m_sent and m_taken, counted under m_lock, pair each row with one
 * answer. Start resets the counters, and it only runs the thread when the thread is not already
 * running.
 */
#include "playback/DataDistributionThread.h"

#include <QDateTime>
#include <QMetaType>
#include <QMutexLocker>
#include <QtDebug>

#include "app/CommonUtil.h"
#include "app/WallClock.h"
#include "app/ThreadHandOver.h"
#include "playback/Logging.h"

CDataDistributionThread::CDataDistributionThread(const Varpen::SingleFileList& files, QObject* parent)
    : QThread(parent), m_files(files)
{
    // Registering the row type lets SignalSendItems cross threads through a queued connection.
    qRegisterMetaType<QList<QStandardItem*>>("QList<QStandardItem*>");
    qCDebug(lcPlayback, "--qarn-- Download Init File: %d", int(m_files.size()));
}

CDataDistributionThread::~CDataDistributionThread()
{
    // Released first, so a run waiting for an answer can end and wait() can return.
    ReleaseWait();
    wait();
    ThreadHandOver::Joined(this);
}

void CDataDistributionThread::Start()
{
    if (isRunning())
        return;
    {
        QMutexLocker guard(&m_lock);
        m_released = false;
        m_sent = 0;
        m_taken = 0;
    }
    start(QThread::InheritPriority);
}

void CDataDistributionThread::OnStartNow()
{
    QMutexLocker guard(&m_lock);
    // An answer with no row outstanding is not saved for a later row.
    if (m_taken < m_sent)
        ++m_taken;
    m_wait.wakeOne();
}

void CDataDistributionThread::ReleaseWait()
{
    QMutexLocker guard(&m_lock);
    m_released = true;
    m_wait.wakeOne();
}

QString CDataDistributionThread::TimeText(time_t t)
{
    return WallDateTime(qint64(t)).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

QList<QStandardItem*> CDataDistributionThread::MakeRow(const Varpen::CSingleFile& file, int index)
{
    QList<QStandardItem*> row;
    auto cell = [&row](const QString& text) {
        auto* item = new QStandardItem(text);
        item->setEditable(false);
        row << item;
        return item;
    };
    // The shown number is 1-based; kPositionRole keeps the 0-based index.
    QStandardItem* first = cell(QString::number(index + 1));
    first->setCheckable(true);
    first->setCheckState(Qt::Unchecked);
    first->setData(QVariant::fromValue<qulonglong>(file.GetSize()), kSizeRole);
    first->setData(index, kPositionRole);
    cell(TimeText(file.GetStartTime()));
    cell(TimeText(file.GetEndTime()));
    cell(CCommonUtil::FormatSize(quint64(file.GetSize())));
    cell(tr("Wait"));
    return row;
}

void CDataDistributionThread::run()
{
    const int count = int(m_files.size());
    for (int i = 0; i < count; ++i) {
        const QList<QStandardItem*> row = MakeRow(*m_files[size_t(i)], i);
        QMutexLocker guard(&m_lock);
        emit SignalProgressChanged(i, count);
        emit SignalSendItems(row);
        ++m_sent;
        // A wake that is not the owner's answer (spurious, or a stray OnStartNow) sends nothing.
        while (!m_released && m_taken < m_sent)
            ThreadHandOver::Wait(m_wait, m_lock);
    }
    emit SendFinished();
    ThreadHandOver::Leave(this);
}

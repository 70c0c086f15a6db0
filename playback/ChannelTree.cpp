/*
 * Builds and reads the playback page's channel model: top-level group rows holding channel rows,
 * with a channel's number in kChannelRole, its flag in kFlagRole, and a group's text also in
 * kChannelRole. FillModel rebuilds the model from a disk scan's report. ChannelOf,
 * CheckedChannels, ChannelsAmong and ListText read rows back as channels. UpdateTicks and
 * TickAgain carry ticks across trees rebuilt for the same disk, matching rows by group text,
 * number and flag rather than by index. Nothing here keeps state of its own.
 */
#include "playback/ChannelTree.h"

#include "app/WallClock.h"
#include "engine/SearchDiskThread.h"
#include "engine/FileSearch.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QStandardItemModel>

#include <algorithm>

namespace ChannelTree {

namespace {

QStandardItem* NewGroup(const QString& text, bool withIcon)
{
    auto* group = new QStandardItem(text);
    group->setCheckable(true);
    group->setEditable(false);
    group->setData(text, kChannelRole);
    if (withIcon)
        group->setIcon(QIcon(QString::fromLatin1(kGroupIcon)));
    return group;
}

// kChannelRole keeps the unshifted number: recorder channel 0 shows as channel1, yet ChannelOf
// still yields 0.
QStandardItem* NewChannel(int number, bool local)
{
    // Recorder disks count channels from 0 and show them from 1; a folder names them as it
    // numbers them.
    auto* channel = new QStandardItem(QCoreApplication::translate("CPlayBackWidget", "channel") +
                                      QString::number(local ? number : number + 1));
    channel->setCheckable(true);
    channel->setCheckState(Qt::Unchecked);
    channel->setEditable(false);
    channel->setData(number, kChannelRole);
    channel->setData(local, kFlagRole);
    return channel;
}

// A group's parent is the invalid root, so only rows exactly one level below a group pass.
bool IsChannel(const QModelIndex& index)
{
    return index.isValid() && index.parent().isValid() && !index.parent().parent().isValid();
}

}  // namespace

// The order of the checks matters: a negative number gives an empty path even for a folder entry,
// and a disk falls back to the drive name only when sourcePath is empty or not an existing
// directory.
QString ScanPathFor(bool isDisk, qint64 diskNumber, const QString& sourcePath)
{
    if (diskNumber < 0)
        return {};
    if (!isDisk)
        return sourcePath;
    if (!sourcePath.isEmpty() && QFileInfo(sourcePath).isDir())
        return sourcePath;
    return QStringLiteral("\\\\.\\PHYSICALDRIVE") + QString::number(diskNumber);
}

// A 30-day month gives 30 entries; a month outside 1 to 12 makes the first date invalid and gives
// none.
std::vector<time_t> MonthDayStarts(int year, int month)
{
    std::vector<time_t> days;
    const QDate first(year, month, 1);
    if (!first.isValid())
        return days;
    for (QDate d = first; d.month() == first.month() && d.year() == first.year(); d = d.addDays(1))
        days.push_back(time_t(WallSeconds(d)));
    return days;
}

QString GroupText(int diskType)
{
    switch (diskType) {
    case CSearchDiskThread::kDiskNvr:
        return QCoreApplication::translate("CPlayBackWidget", "PCREC Video");
    case CSearchDiskThread::kDiskDvr:
        return QCoreApplication::translate("CPlayBackWidget", "Encoder Video");
    default:
        return QCoreApplication::translate("CPlayBackWidget", "DVR Video");
    }
}

ScanOutcome FillModel(QStandardItemModel& model, const ScanReport& report)
{
    // A new result replaces the tree: rows are never added to an old one.
    model.removeRows(0, model.rowCount());
    if (model.columnCount() != 1)
        model.setColumnCount(1);
    const bool readError = Varpen::IsDiskReadError(report.diskError);
    // An unfinished scan leaves the model empty.
    if (!report.finished)
        return readError ? ScanOutcome::Unreadable : ScanOutcome::NoChannels;

    bool anyChannel = false;
    if (report.diskType != CSearchDiskThread::kDiskLocal) {
        // Only the map's first entry counts, the lowest key; if it lists no channels, no group is
        // added.
        const std::vector<int> channels = report.result.empty() ? std::vector<int>{} : report.result.begin()->second;
        if (!channels.empty()) {
            QStandardItem* group = NewGroup(GroupText(report.diskType), true);
            for (int number : channels)
                group->appendRow(NewChannel(number, false));
            model.appendRow(group);
            anyChannel = true;
        }
    } else {
        // Every device gets a group even with no channels, so a local scan can leave empty groups
        // in the tree yet return NoChannels or Unreadable.
        for (const auto& [device, channels] : report.result) {
            QStandardItem* group = NewGroup(QString::fromLocal8Bit(device.c_str()), false);
            for (int number : channels)
                group->appendRow(NewChannel(number, true));
            model.appendRow(group);
            anyChannel = anyChannel || !channels.empty();
        }
    }
    if (anyChannel)
        return ScanOutcome::Channels;
    return readError ? ScanOutcome::Unreadable : ScanOutcome::NoChannels;
}

std::optional<Varpen::CChannel> ChannelOf(const QModelIndex& index)
{
    if (!IsChannel(index))
        return std::nullopt;
    Varpen::CChannel channel(index.data(kChannelRole).toInt(), index.parent().data(kChannelRole).toString());
    channel.SetFlag(index.data(kFlagRole).toBool());
    return channel;
}

// Groups' own check states are ignored, and a partially checked row does not count.
QList<QModelIndex> CheckedChannels(const QStandardItemModel& model)
{
    QList<QModelIndex> checked;
    for (int g = 0; g < model.rowCount(); ++g) {
        const QModelIndex group = model.index(g, 0);
        for (int c = 0; c < model.rowCount(group); ++c) {
            const QModelIndex channel = model.index(c, 0, group);
            if (channel.data(Qt::CheckStateRole).toInt() == Qt::Checked)
                checked.append(channel);
        }
    }
    return checked;
}

// Views give one index per selected column, so only column 0 is kept; sorting puts equal indexes
// side by side, as std::unique needs. Example: (group 1, row 2), (group 0, row 5), (group 1, row
// 2) gives (group 0, row 5), (group 1, row 2).
QList<QModelIndex> ChannelsAmong(QList<QModelIndex> indexes)
{
    indexes.erase(std::remove_if(indexes.begin(), indexes.end(),
                                 [](const QModelIndex& i) { return !IsChannel(i) || i.column() != 0; }),
                  indexes.end());
    std::sort(indexes.begin(), indexes.end(), [](const QModelIndex& a, const QModelIndex& b) {
        return a.parent().row() != b.parent().row() ? a.parent().row() < b.parent().row() : a.row() < b.row();
    });
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    return indexes;
}

void UncheckAll(QStandardItemModel& model)
{
    for (int g = 0; g < model.rowCount(); ++g) {
        QStandardItem* group = model.item(g);
        for (int c = 0; c < group->rowCount(); ++c) {
            QStandardItem* channel = group->child(c);
            if (channel && channel->checkState() == Qt::Checked)
                channel->setCheckState(Qt::Unchecked);
        }
    }
}

namespace {

// Every channel row of the tree with the channel it stands for.
template <typename Model, typename Visit>
void ForEachChannel(Model& model, Visit visit)
{
    // The key text is read from kChannelRole, as NewGroup stored it, not from the display text.
    for (int g = 0; g < model.rowCount(); ++g) {
        QStandardItem* group = model.item(g);
        const QString groupText = group->data(kChannelRole).toString();
        for (int c = 0; c < group->rowCount(); ++c) {
            QStandardItem* channel = group->child(c);
            visit(*channel,
                  TickedChannel{groupText, channel->data(kChannelRole).toInt(), channel->data(kFlagRole).toBool()});
        }
    }
}

}  // namespace

// Example: ticks hold A's channel 3; a tree listing A's 3 and 4 with only 4 checked leaves 4
// ticked and erases 3, while ticks of a group absent from this tree stay.
void UpdateTicks(const QStandardItemModel& model, Ticks& ticks)
{
    ForEachChannel(model, [&ticks](const QStandardItem& row, const TickedChannel& channel) {
        if (row.checkState() == Qt::Checked)
            ticks.insert(channel);
        else
            ticks.erase(channel);
    });
}

// Never unchecks, and a row already checked is not set again.
void TickAgain(QStandardItemModel& model, const Ticks& ticks)
{
    if (ticks.empty())
        return;
    ForEachChannel(model, [&ticks](QStandardItem& row, const TickedChannel& channel) {
        if (ticks.count(channel) != 0 && row.checkState() != Qt::Checked)
            row.setCheckState(Qt::Checked);
    });
}

// Example: "x/rec/" and "x/rec" both give "x/rec", since cleanPath drops the closing separator.
QString DiskKey(const QString& scanPath)
{
    // A folder is named with or without its closing "/"; a disk name holds no "/".
    return scanPath.contains(QLatin1Char('/')) ? QDir::cleanPath(scanPath) : scanPath;
}

// A group's text is written each time the parent changes, so it appears once only when its
// channels are adjacent. Example: c1 and c2 under A, then c3 under B, give "A c1, c2; B c3".
QString ListText(const QList<QModelIndex>& channels)
{
    QString text;
    QModelIndex group;
    for (const QModelIndex& channel : channels) {
        if (!IsChannel(channel))
            continue;
        if (channel.parent() != group) {
            if (!text.isEmpty())
                text += QStringLiteral("; ");
            group = channel.parent();
            text += group.data(Qt::DisplayRole).toString() + QLatin1Char(' ');
        } else {
            text += QStringLiteral(", ");
        }
        text += channel.data(Qt::DisplayRole).toString();
    }
    return text;
}

}  // namespace ChannelTree

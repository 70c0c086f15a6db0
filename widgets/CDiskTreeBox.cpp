/*
 * Fills a tree-shaped box with the physical disks that CDiskDevices reports, each disk with its
 * volumes as child rows, and reads the choice back through custom item roles. ReadDiskBoxDisks
 * copies the device entries into plain values. Fill rebuilds the model from them. The Current
 * accessors read roles of the current item, and SelectEntry picks a disk, or one of its volumes,
 * by number and mount point.
 */
#include "widgets/CDiskTreeBox.h"

#include "engine/DiskDevices.h"

#include <QStandardItemModel>
#include <QTreeView>

#include <vector>

QList<DiskBoxDisk> ReadDiskBoxDisks(CDiskDevices& devices)
{
    QList<DiskBoxDisk> disks;
    std::vector<CDiskDevices::Disk> listed;
    devices.GetDisksWithVolumes(&listed);
    for (const CDiskDevices::Disk& entry : listed) {
        DiskBoxDisk disk;
        disk.number = entry.number;
        disk.path = entry.path;
        disk.volumesKnown = entry.volumesKnown;
        for (const CDiskDevices::Volume& volume : entry.volumes)
            disk.volumes.append({volume.mountPoint, volume.label});
        disks.append(disk);
    }
    return disks;
}

CDiskTreeBox::CDiskTreeBox(QWidget* parent) : TreeBox(parent), m_model(new QStandardItemModel(this))
{
    GetWindowsDiskInfo();
}

CDiskTreeBox::~CDiskTreeBox() = default;

void CDiskTreeBox::GetWindowsDiskInfo()
{
    CDiskDevices devices;
    Fill(ReadDiskBoxDisks(devices));
}

void CDiskTreeBox::Fill(const QList<DiskBoxDisk>& disks)
{
    m_model->clear();
    m_model->insertColumns(0, 1);
    setModel(m_model);
    for (int i = 0; i < disks.size(); ++i) {
        const DiskBoxDisk& disk = disks.at(i);
        auto* item = new QStandardItem;
        item->setEditable(false);
        QString text = tr("Physical Disk ") + QString::number(disk.number);
        // When the volumes are known to be none, the disk's text ends with a space, so it differs
        // from that of a disk whose volumes are unknown.
        if (disk.volumesKnown && disk.volumes.isEmpty())
            text += QLatin1Char(' ');
        item->setText(text);
        // Disk row 2 gets 200 here, and its volume 3 gets 203 below.
        item->setData(static_cast<uint>(i * 100), kPositionRole);
        // Only disk rows carry this role, so CurrentIsDisk tells a disk from a volume.
        item->setData(QStringLiteral("Physical"), kKindRole);
        item->setData(disk.number, kDiskNumberRole);
        item->setData(disk.path, kSourcePathRole);
        item->setToolTip(text);
        m_model->setItem(i, item);
        for (int j = 0; j < disk.volumes.size(); ++j) {
            const DiskBoxVolume& volume = disk.volumes.at(j);
            const QString childText = volume.label + QLatin1Char('(') + volume.mountPoint + QLatin1Char(')');
            auto* child = new QStandardItem(childText);
            child->setEditable(false);
            child->setData(static_cast<uint>(i * 100 + j), kPositionRole);
            child->setData(disk.number, kDiskNumberRole);
            child->setData(volume.mountPoint, kSourcePathRole);
            child->setToolTip(childText);
            item->appendRow(child);
        }
    }
    // The pop-up's tree may not exist yet; in that case it is expanded when it is made.
    ExpandAllWhenMade();
    if (!disks.isEmpty())
        setCurrentIndex(0);
}

qint64 CDiskTreeBox::CurrentDiskNumber() const
{
    const QVariant number = currentData(kDiskNumberRole);
    // The value is -1 when the box has no current item, as with an empty list.
    return number.isValid() ? static_cast<qint64>(number.toUInt()) : -1;
}

QString CDiskTreeBox::CurrentSourcePath() const
{
    return currentData(kSourcePathRole).toString();
}

bool CDiskTreeBox::CurrentIsDisk() const
{
    return currentData(kKindRole).isValid();
}

QString CDiskTreeBox::CurrentDiskName() const
{
    const qint64 number = CurrentDiskNumber();
    if (number < 0)
        return {};
    // The disk number is appended to the device path, so number 1 ends in PHYSICALDRIVE1.
    return QStringLiteral("\\\\.\\PHYSICALDRIVE") + QString::number(number);
}

bool CDiskTreeBox::SelectEntry(unsigned int number, const QString& mountPoint)
{
    for (int row = 0; row < m_model->rowCount(); ++row) {
        QStandardItem* disk = m_model->item(row);
        // Only the first disk with this number is searched. If its volumes lack the mount point,
        // the result is false without looking at later rows.
        if (disk->data(kDiskNumberRole).toUInt() != number)
            continue;
        if (mountPoint.isEmpty()) {
            setCurrentIndex(row);
            return true;
        }
        for (int j = 0; j < disk->rowCount(); ++j) {
            if (disk->child(j)->data(kSourcePathRole).toString() != mountPoint)
                continue;
            // The box picks rows under its root; a volume is picked with its disk as root (in the
            // pop-up's own tree, made first).
            TreeView();
            setRootModelIndex(disk->index());
            setCurrentIndex(j);
            // Resetting the root in both the box and the tree shows every disk again, with the
            // chosen volume kept as current.
            setRootModelIndex(QModelIndex());
            TreeView()->setRootIndex(QModelIndex());
            ExpandAll();
            return true;
        }
        return false;
    }
    return false;
}

void CDiskTreeBox::mousePressEvent(QMouseEvent* event)
{
    TreeBox::mousePressEvent(event);
}

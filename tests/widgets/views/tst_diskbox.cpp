// The disk box on a fake machine (a fake sysfs tree, a mount table and extra disks), on a
// machine with many disks, on a failed disk list, and on this machine.
#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <QTreeView>

#include "platform/system/system.h"
#include "tests/support/WriteFile.h"
#include "widgets/CDiskTreeBox.h"

namespace {

// A hardware disk with diskseq `seq` and partitions (number, "major:minor").
void AddDisk(const QString& sysRoot, const QString& name, const QByteArray& dev, const QByteArray& seq,
             const QList<QPair<int, QByteArray>>& partitions = {})
{
    // Builds the sysfs layout for one disk under <sysRoot>/block/<name>: a size of 1000, the dev
    // number, the diskseq and an empty device subdirectory. Each partition gets a subdirectory
    // named after the disk plus its number, so sda with partition 1 becomes sda/sda1, holding that
    // number and its own dev.
    const QString dir = sysRoot + "/block/" + name;
    WriteFile(dir + "/size", "1000\n");
    WriteFile(dir + "/dev", dev + "\n");
    WriteFile(dir + "/diskseq", seq + "\n");
    QDir().mkpath(dir + "/device");
    // Partitions are written in the order given, so {{1, "8:1"}, {2, "8:2"}} yields sda1 then
    // sda2.
    for (const auto& [number, partDev] : partitions) {
        const QString part = dir + "/" + name + QString::number(number);
        WriteFile(part + "/partition", QByteArray::number(number) + "\n");
        WriteFile(part + "/dev", partDev + "\n");
    }
}

// Builds one mountinfo line: mount id, parent id 1, the "major:minor" device, root "/", the mount
// point, options, one optional field, the "-" separator, fs type, source and super options.
// MountLine(21, "8:1", "/boot/efi") gives "21 1 8:1 / /boot/efi rw,relatime shared:1 - ext4 /dev/x
// rw". The point is written as given, so an escape such as \040 reaches the box still escaped.
QString MountLine(int id, const QByteArray& dev, const QByteArray& point)
{
    return QString("%1 1 %2 / %3 rw,relatime shared:1 - ext4 /dev/x rw\n").arg(id).arg(QString(dev), QString(point));
}

// Flattens the model two levels deep, top-level disks followed by their volumes indented by two
// spaces. A disk with two volumes yields three entries. Rows below the volumes are not visited.
QStringList Rows(const QStandardItemModel* model, int role)
{
    QStringList out;
    for (int r = 0; r < model->rowCount(); ++r) {
        const QStandardItem* disk = model->item(r);
        out << disk->data(role).toString();
        for (int c = 0; c < disk->rowCount(); ++c)
            out << "  " + disk->child(c)->data(role).toString();
    }
    return out;
}

// Picks a row of the pop-up by clicking it, as the operator does.
void ClickPopupRow(CDiskTreeBox& box, const QModelIndex& index)
{
    // The pop-up must be shown first, because the tree view is only made on first use. Scrolling
    // the row into view keeps the centre of its visual rect inside the viewport, so the click
    // lands on that row.
    box.showPopup();
    QTreeView* view = box.TreeView();
    QVERIFY(QTest::qWaitForWindowExposed(view->window()));
    view->scrollTo(index);
    const QPoint at = view->visualRect(index).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    // The pop-up closing shows that the click was taken as a choice. QTRY_VERIFY waits for this
    // because hiding may happen after the event returns.
    QTRY_VERIFY(!view->isVisible());
}

}  // namespace

// All fake files live in m_dir and are removed with it at the end of the run. m_folder and m_image
// are the two extra disks announced through VARPEN_EXTRA_DISKS.
class TestDiskBox : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // A recording folder copy with blanks and brackets in its name, used as an extra disk.
    QString m_folder;
    // A file that holds an eight-byte header and acts as the recorder image disk.
    QString m_image;

    // The tree is named after the count, so calls with different counts keep separate trees. Calls
    // with the same count rewrite the same files, and mountinfo is rewritten on every call.
    void UseFakeMachine(int extraHardDisks)
    {
        const QString sys = m_dir.filePath(QString("sys%1").arg(extraHardDisks));
        AddDisk(sys, "sda", "8:0", "9", {{1, "8:1"}, {2, "8:2"}});
        AddDisk(sys, "vdb", "252:16", "4");
        // Extra disks are vdza, vdzb and so on, with dev 252:100+i and diskseq 20+i. With 12
        // extras they run from vdza (252:100, 20) to vdzl (252:111, 31).
        for (int i = 0; i < extraHardDisks; ++i)
            AddDisk(sys, QString("vdz%1").arg(QChar('a' + i)), QByteArray("252:") + QByteArray::number(100 + i),
                    QByteArray::number(20 + i));
        // Only sda's two partitions are mounted, so vdb and the extra hardware disks get no
        // volumes. The second point encodes its blank as \040, and the tests expect "REC DISK"
        // back.
        QString mounts = MountLine(21, "8:1", "/boot/efi") + MountLine(22, "8:2", "/media/op/REC\\040DISK");
        WriteFile(m_dir.filePath("mountinfo"), mounts.toUtf8());
        // Every box built after this call lists disks from these two paths until the roots are set
        // again.
        Sys_SetDiskRoots(sys.toUtf8().constData(), m_dir.filePath("mountinfo").toUtf8().constData());
    }

private slots:
    void initTestCase()
    {
        // A copied recording folder whose name has blanks and brackets, and a recorder image.
        m_folder = m_dir.filePath("Copy (2) [cam 1]");
        QDir().mkpath(m_folder + "/RecordFile");
        m_image = m_dir.filePath("nvr.img");
        WriteFile(m_image, "VPRDISK1");
        // Extra disks are listed colon-separated, image first and then folder. Later tests that
        // unset the variable put back this same value.
        qputenv("VARPEN_EXTRA_DISKS", (m_image + ":" + m_folder).toUtf8());
    }

    void cleanupTestCase()
    {
        // Null roots return to the real machine's disks. thisMachine relies on this as well.
        Sys_SetDiskRoots(nullptr, nullptr);
        qunsetenv("VARPEN_EXTRA_DISKS");
    }

    // With no extra hardware disks the list is sda (diskseq 9, two volumes), vdb (diskseq 4), the
    // image (1000) and the folder (1001, one volume). The expected texts end in a blank exactly
    // for the disks shown without volumes.
    void fakeMachineTextsAndRoles()
    {
        UseFakeMachine(0);
        CDiskTreeBox box;
        const QStandardItemModel* model = box.DiskModel();
        const QString folderLabel = model->item(3) ? model->item(3)->child(0)->text().section('(', 0, 0) : QString();
        QCOMPARE(Rows(model, Qt::DisplayRole),
                 (QStringList{"Physical Disk 9", "  (/boot/efi/)", "  (/media/op/REC DISK/)", "Physical Disk 4 ",
                              "Physical Disk 1000 ", "Physical Disk 1001", "  " + model->item(3)->child(0)->text()}));
        // Only the end of the folder volume's text is fixed here: its path plus a slash, in
        // brackets.
        QVERIFY(model->item(3)->child(0)->text().endsWith("(" + m_folder + "/)"));
        Q_UNUSED(folderLabel);
        // Disks are spaced by 100 in list order (0, 100, 200, 300). Each volume adds its index
        // within the disk to its disk's base: sda's volumes are 0 and 1, and the folder's only
        // volume is 300.
        QCOMPARE(Rows(model, CDiskTreeBox::kPositionRole),
                 (QStringList{"0", "  0", "  1", "100", "200", "300", "  300"}));
        // Every disk here is of kind "Physical", and volumes carry no kind.
        QCOMPARE(Rows(model, CDiskTreeBox::kKindRole),
                 (QStringList{"Physical", "  ", "  ", "Physical", "Physical", "Physical", "  "}));
        // Volumes repeat their disk's number, so a chosen volume still tells which disk it is on.
        QCOMPARE(Rows(model, CDiskTreeBox::kDiskNumberRole),
                 (QStringList{"9", "  9", "  9", "4", "1000", "1001", "  1001"}));
        // Disks from sysfs map to /dev/<name> and extra disks to their own path. Volumes map to
        // their mount point or folder with a trailing slash added.
        QCOMPARE(Rows(model, CDiskTreeBox::kSourcePathRole),
                 (QStringList{"/dev/sda", "  /boot/efi/", "  /media/op/REC DISK/", "/dev/vdb", m_image, m_folder,
                              "  " + m_folder + "/"}));
        QCOMPARE(Rows(model, Qt::ToolTipRole), Rows(model, Qt::DisplayRole));
        // A new box starts on the first disk.
        QCOMPARE(box.currentIndex(), 0);
        QCOMPARE(box.CurrentDiskNumber(), 9);
        // The name is the disk number in the "\\.\PHYSICALDRIVE<n>" form.
        QCOMPARE(box.CurrentDiskName(), QString("\\\\.\\PHYSICALDRIVE9"));
        QVERIFY(box.TreeView()->isExpanded(model->index(0, 0)));
        QVERIFY(box.TreeView()->isHeaderHidden());
    }

    void choosingAVolumeReadsItsData()
    {
        UseFakeMachine(0);
        CDiskTreeBox box;
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        const QStandardItemModel* model = box.DiskModel();
        // The folder disk's volume: its text holds blanks and brackets, the data does not care.
        ClickPopupRow(box, model->item(3)->child(0)->index());
        // currentIndex counts rows inside the chosen row's parent, so the folder's only volume
        // reads 0, the same as sda.
        QCOMPARE(box.currentIndex(), 0);  // the row within its disk: the same as the first disk's
        QCOMPARE(box.currentText(), model->item(3)->child(0)->text());
        QCOMPARE(box.CurrentDiskNumber(), 1001);
        QCOMPARE(box.CurrentSourcePath(), m_folder + "/");
        // A volume row is not a disk, while a top-level row is (checked after the next click).
        QVERIFY(!box.CurrentIsDisk());
        QCOMPARE(box.toolTip(), box.currentText());

        ClickPopupRow(box, model->index(0, 0));
        QCOMPARE(box.CurrentDiskNumber(), 9);
        QCOMPARE(box.CurrentSourcePath(), QString("/dev/sda"));
        QVERIFY(box.CurrentIsDisk());

        // SelectEntry finds a row by disk number and source path. With the path left out it picks
        // the disk row itself. An unknown number returns false.
        QVERIFY(box.SelectEntry(9, "/media/op/REC DISK/"));
        QCOMPARE(box.currentText(), QString("(/media/op/REC DISK/)"));
        QCOMPARE(box.CurrentSourcePath(), QString("/media/op/REC DISK/"));
        QVERIFY(box.SelectEntry(1000));
        QCOMPARE(box.CurrentSourcePath(), m_image);
        QVERIFY(!box.SelectEntry(77));
    }

    // The pop-up is made on first use: a box never opened holds no item view. Opened, it shows
    // the tree, expanded and without a header; a volume chosen in code before any opening is
    // picked through that same tree.
    void popupMadeOnFirstUse()
    {
        UseFakeMachine(0);
        const QStandardItemModel* model = nullptr;
        {
            CDiskTreeBox box;
            model = box.DiskModel();
            // Neither building nor showing the box makes an item view. Only showPopup does.
            QVERIFY(!box.findChild<QAbstractItemView*>());
            box.show();
            QVERIFY(QTest::qWaitForWindowExposed(&box));
            QVERIFY(!box.findChild<QAbstractItemView*>());
            box.showPopup();
            QTreeView* view = box.TreeView();
            // The combo box's own view() is the same tree, so the tree is what the box itself
            // uses.
            QCOMPARE(box.view(), static_cast<QAbstractItemView*>(view));
            QVERIFY(QTest::qWaitForWindowExposed(view->window()));
            QVERIFY(view->isHeaderHidden());
            QVERIFY(view->isExpanded(model->index(0, 0)));
            // Both disks that have volumes are expanded when the pop-up opens.
            QVERIFY(view->isExpanded(model->index(3, 0)));
            box.hidePopup();
        }
        // A second box that is never opened: choosing in code must also make and expand the tree.
        CDiskTreeBox box;
        QVERIFY(box.SelectEntry(9, "/media/op/REC DISK/"));
        QCOMPARE(box.CurrentSourcePath(), QString("/media/op/REC DISK/"));
        QCOMPARE(box.view(), static_cast<QAbstractItemView*>(box.TreeView()));
        QVERIFY(box.TreeView()->isExpanded(box.DiskModel()->index(0, 0)));
    }

    void chineseTextsKeepTheData()
    {
        QTranslator zh;
        // The translation is looked up under VARPEN_BUILD_DIR, and the test is skipped when it is
        // absent.
        const QString qm = qEnvironmentVariable("VARPEN_BUILD_DIR") + "/bin/translations/varpen_zh.qm";
        if (!zh.load(qm))
            QSKIP("no Chinese translation built");
        QCoreApplication::installTranslator(&zh);
        UseFakeMachine(0);
        CDiskTreeBox box;
        // The translator is only installed while the box is built. The texts are fixed at that
        // moment, and the roles are untouched by language.
        QCoreApplication::removeTranslator(&zh);
        const QString text = box.DiskModel()->item(0)->text();
        QVERIFY2(!text.startsWith("Physical"), qPrintable(text));
        // The translated disk label still ends in the disk number, and choosing by number and path
        // still works.
        QVERIFY(text.endsWith("9"));
        QVERIFY(box.SelectEntry(9, "/boot/efi/"));
        QCOMPARE(box.CurrentDiskNumber(), 9);
        QCOMPARE(box.CurrentSourcePath(), QString("/boot/efi/"));
    }

    void manyDisksAllListed()
    {
        UseFakeMachine(12);
        CDiskTreeBox box;
        // Two sysfs disks, twelve extra hardware disks, the image and the folder give 16 rows.
        QCOMPARE(box.DiskModel()->rowCount(), 16);
        // Row 13 sits at 13 × 100 = 1300 in the hundred-spaced positions.
        QCOMPARE(box.DiskModel()->item(13)->data(CDiskTreeBox::kPositionRole).toUInt(), 1300u);
    }

    void failedDiskListGivesAnEmptyBox()
    {
        // Neither path exists, so listing the hardware disks fails.
        Sys_SetDiskRoots(m_dir.filePath("no-such-sys").toUtf8().constData(),
                         m_dir.filePath("no-such-mountinfo").toUtf8().constData());
        // The extra disks are withheld only while the box is built and are put back straight
        // after, so later tests still see them.
        qunsetenv("VARPEN_EXTRA_DISKS");
        CDiskTreeBox box;
        qputenv("VARPEN_EXTRA_DISKS", (m_image + ":" + m_folder).toUtf8());
        QCOMPARE(box.DiskModel()->rowCount(), 0);
        // An empty box reports -1 for its index and number, and empty strings for its path and
        // name.
        QCOMPARE(box.currentIndex(), -1);
        QCOMPARE(box.CurrentDiskNumber(), -1);
        QVERIFY(box.CurrentSourcePath().isEmpty());
        QVERIFY(box.CurrentDiskName().isEmpty());
    }

    void thisMachine()
    {
        // The real machine's disks, without extra disks. Only rules that hold on any machine are
        // checked.
        Sys_SetDiskRoots(nullptr, nullptr);
        qunsetenv("VARPEN_EXTRA_DISKS");
        CDiskTreeBox box;
        qputenv("VARPEN_EXTRA_DISKS", (m_image + ":" + m_folder).toUtf8());
        const QStandardItemModel* model = box.DiskModel();
        for (int r = 0; r < model->rowCount(); ++r) {
            const QStandardItem* disk = model->item(r);
            const QString path = disk->data(CDiskTreeBox::kSourcePathRole).toString();
            // Every listed disk is a /dev node, and zram and ram disks are left out.
            QVERIFY2(path.startsWith("/dev/"), qPrintable(path));
            QVERIFY2(!path.contains("zram") && !path.contains("/dev/ram"), qPrintable(path));
            // A disk's text ends in its number, with a trailing blank when it is shown without
            // volumes.
            QVERIFY(disk->text().endsWith(disk->data(CDiskTreeBox::kDiskNumberRole).toString()) ||
                    disk->text().endsWith(disk->data(CDiskTreeBox::kDiskNumberRole).toString() + " "));
            for (int c = 0; c < disk->rowCount(); ++c)
                QVERIFY(disk->child(c)->data(CDiskTreeBox::kSourcePathRole).toString().endsWith('/'));
        }
        // The listing varies by machine, so it is logged for reading and not compared.
        qInfo("this machine lists %d disk(s): %s", model->rowCount(),
              qPrintable(Rows(model, Qt::DisplayRole).join(" | ")));
    }
};

QTEST_MAIN(TestDiskBox)
#include "tst_diskbox.moc"

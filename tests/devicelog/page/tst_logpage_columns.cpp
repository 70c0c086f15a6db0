// The log list as the station paints it (its own font, style and style sheet), in English and
// Chinese, after a search on a disk image: every header and every time and address shows whole in
// its column ("Remote Operat", "Remote Host Ad" and "报警输.." were cut by widths chosen for
// another face).
#include "app/WallClock.h"
#include "app/gui/OstraApplication.h"
#include "devicelog/LocalLogWidget.h"
#include "devicelog/LogRecordText.h"
#include "widgets/CDiskTreeBox.h"
#include "widgets/CPushButton.h"
#include "widgets/CFlatTableView.h"
#include "widgets/DateTimeEdit.h"
#include "widgets/PromptHook.h"
#include "tests/devicelog/LogDiskImage.h"
#include "tests/support/CellWidth.h"
#include "tests/support/LanguageRow.h"

#include <QHeaderView>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

#include <unistd.h>

class TestLogPageColumns : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    LanguageRow m_language;

private slots:
    void initTestCase_data() { LanguageRow::AddRows(); }

    void initTestCase()
    {
        // A log whose rows carry the widest time and address a row can show.
        std::vector<DR_LogRecord> logs = diskrec::MakeSampleLogs(40, LogDiskImage::BaseTime(), 60);
        for (DR_LogRecord& r : logs) {
            r.remote_host = 0xFFFFFFFFu;
            std::strncpy(r.remote_operator, "remote01", sizeof r.remote_operator);
        }
        std::string error;
        QVERIFY2(LogDiskImage::Write(m_dir.filePath("log.img"), logs, &error), error.c_str());
        // The first extra disk, number 1000 in the disk box.
        qputenv("VARPEN_EXTRA_DISKS", m_dir.filePath("log.img").toUtf8());
    }

    void init()
    {
        QVERIFY(m_language.Install());
    }

    void cleanup()
    {
        m_language.Remove();
    }

    void headersTimesAndAddressesShownWhole()
    {
        CLocalLogWidget page;
        QVERIFY(page.Form().m_pDiskcomboBox->SelectEntry(1000));
        const QDateTime base = WallDateTime(LogDiskImage::BaseTime());
        page.Form().m_pLogStartDateTimeEdit->setDateTime(base);
        page.Form().m_pLogStopDateTimeEdit->setDateTime(base.addDays(1));
        page.resize(925, 640);  // the page in the window of a 1024 x 768 screen
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        {
            CPromptScript prompts(CPromptHook::kRunModal);  // the search ends its own progress dialog
            QTest::mouseClick(page.Form().m_pLogSearchBtn, Qt::LeftButton);
        }
        CFlatTableView* view = page.Form().m_pLogTreeView;
        const QAbstractItemModel* model = view->model();
        QTRY_COMPARE(model->rowCount(), 40);
        QHeaderView* header = view->header();
        for (int column = 0; column < model->columnCount(); ++column) {
            if (header->isSectionHidden(column))
                continue;
            const QString name = model->headerData(column, Qt::Horizontal).toString();
            QVERIFY2(header->sectionSizeHint(column) <= header->sectionSize(column),
                     qPrintable(QStringLiteral("header %1: %2 of %3")
                                    .arg(name)
                                    .arg(header->sectionSizeHint(column))
                                    .arg(header->sectionSize(column))));
        }
        for (const int column : {int(LogColumnTime), int(LogColumnRemoteHost)}) {
            const QString cut = FirstCutCell(*view, column);
            QVERIFY2(cut.isEmpty(), qPrintable(cut));
        }
    }
};

int main(int argc, char** argv)
{
    QTemporaryDir config;
    qputenv("VARPEN_CONFIG_DIR", QFile::encodeName(config.path() + QLatin1Char('/')));
    COstraApplication app(argc, argv, QStringLiteral("VarpenLogColumns-%1").arg(::getpid()));
    TestLogPageColumns test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_logpage_columns.moc"

// The date and time editors on the recorder's clock, on the days the machine's own clock skips or
// repeats an hour (Santiago skips its midnight, Berlin its 02:00 hour, Lord Howe half an hour;
// autumn gives each back): a day clicked in the playback page's calendar sets "From" and "To" to
// its 00:00:00 and 23:59:59 and the search finds that day's recordings; a time typed into a
// download period or a log search bound is kept as typed, and the log search finds its rows; the
// "today" each page starts with begins at 00:00:00. Driven by clicks and keys; the station's
// clock is set by the test, the zone by TZ.
#include <QtTest>

#include <QCheckBox>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>

#include "app/WallClock.h"
#include "devicelog/LocalLogWidget.h"
#include "engine/SearchDiskThread.h"
#include "devicelog/LogRecordText.h"
#include "playback/PlayBackWidget.h"
#include "playback/PlaybackDownLoad.h"
#include "platform/diskrec/DiskImageWriter.h"
#include "tests/devicelog/LogDiskImage.h"
#include "tests/support/ChildRun.h"
#include "tests/support/SweepKinds.h"
#include "tests/widgets/calendar/CalendarFixture.h"
#include "timeline/TimeSegment.h"
#include "widgets/CDiskTreeBox.h"
#include "widgets/CFlatTableView.h"
#include "widgets/CGroupTreeView.h"
#include "widgets/CPushButton.h"
#include "widgets/CalendarWidget.h"
#include "widgets/DateTimeEdit.h"
#include "widgets/PromptHook.h"

namespace {

const QString kShown = QStringLiteral("yyyy-MM-dd hh:mm:ss");

// The days of the rows, each with a folder of recordings (disk 1000 + its place here): the
// machine's clock changes on them in the rows' zones.
const QList<QDate> kDays{QDate(2024, 3, 31), QDate(2024, 4, 7), QDate(2024, 9, 8), QDate(2024, 10, 6),
                         QDate(2024, 10, 27)};
// Each day's recordings: two of 2 s, from 10:00:00 on the recorder's clock.
constexpr int kRecordingsADay = 2;
// The log's rows: one a minute from 00:00:00 to 03:59:00 of each day.
constexpr int kLogRowsADay = 240;

// The machine's zone (TZ) and the station's clock, for one row; both come back at its end.
class ZoneAndClock {
public:
    ZoneAndClock(const QString& zone, const QDateTime& now) : m_zone(zone) { SetWallNowForTests(now); }
    ~ZoneAndClock() { SetWallNowForTests(QDateTime()); }
    ZoneAndClock(const ZoneAndClock&) = delete;
    ZoneAndClock& operator=(const ZoneAndClock&) = delete;

private:
    sweep::ReadZone m_zone;
};

// Types `text` into a date-time editor as an operator does: a click into its text, Home, then the
// whole date and time with its separators.
void TypeInto(CDateTimeEdit* editor, const QString& text)
{
    auto* line = editor->findChild<QLineEdit*>();
    QTest::mouseClick(line, Qt::LeftButton, Qt::NoModifier, QPoint(line->width() / 2, line->height() / 2));
    QTest::keyClick(editor, Qt::Key_Home);
    for (const QChar c : text) {
        QTest::keyClick(editor, c.toLatin1());
        if (!c.isDigit())
            QTest::qWait(20);
    }
}

// What an editor shows and what it reads (its fields as the recorder's clock), as one line.
QString Held(const CDateTimeEdit* editor)
{
    return editor->text() + QStringLiteral(" / ") + WallDateTime(WallSeconds(editor->dateTime())).toString(kShown);
}

// Where a click ticks `index` in `view`: the middle of its check box, as the item's delegate lays
// the box out.
class CheckBoxSpot : public QStyledItemDelegate {
public:
    QPoint In(QAbstractItemView* view, const QModelIndex& index) const
    {
        QStyleOptionViewItem option;
        option.initFrom(view->viewport());
        option.rect = view->visualRect(index);
        option.widget = view;
        initStyleOption(&option, index);
        return view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, view).center();
    }
};

// The rows of the typing and "today" tests: a zone and a day of its clock change.
void AddChangeDays()
{
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QTime>("typed");  // a time of day the machine's clock skips or shows twice
    QTest::newRow("Santiago, midnight skipped") << "America/Santiago" << QDate(2024, 9, 8) << QTime(0, 30);
    QTest::newRow("Berlin, 02:00 hour skipped") << "Europe/Berlin" << QDate(2024, 3, 31) << QTime(2, 30);
    QTest::newRow("Berlin, 02:00 hour twice") << "Europe/Berlin" << QDate(2024, 10, 27) << QTime(2, 30);
    QTest::newRow("Lord Howe, 02:00-02:30 skipped") << "Australia/Lord_Howe" << QDate(2024, 10, 6) << QTime(2, 15);
    QTest::newRow("Lord Howe, 01:30-02:00 twice") << "Australia/Lord_Howe" << QDate(2024, 4, 7) << QTime(1, 45);
    QTest::newRow("UTC") << "UTC" << QDate(2024, 3, 31) << QTime(2, 30);
}

}  // namespace

class TestEditorZones : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_logImage;

    QString Folder(int i) const { return m_dir.filePath(QStringLiteral("day%1").arg(i)); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString tool = qEnvironmentVariable("VARPEN_BUILD_DIR") + QStringLiteral("/bin/varpen-sample");
        QStringList disks;
        for (int i = 0; i < kDays.size(); ++i) {
            const ChildResult made = RunChild(
                tool,
                {QStringLiteral("folder"), Folder(i), QStringLiteral("--channels"), QStringLiteral("1"),
                 QStringLiteral("--start-date"), kDays[i].toString(Qt::ISODate), QStringLiteral("--days"),
                 QStringLiteral("1"), QStringLiteral("--segments-per-day"), QString::number(kRecordingsADay),
                 QStringLiteral("--segment-length"), QStringLiteral("2"), QStringLiteral("--gap"),
                 QStringLiteral("2"), QStringLiteral("--size"), QStringLiteral("160x120"), QStringLiteral("--fps"),
                 QStringLiteral("5"), QStringLiteral("--keyint"), QStringLiteral("5")},
                120000);
            QVERIFY2(made.Ok(), made.err.constData());
            disks << Folder(i);
        }
        // The device log: a row a minute over the first four hours of each day.
        std::vector<DR_LogRecord> logs;
        for (const QDate& day : kDays) {
            const std::vector<DR_LogRecord> rows = diskrec::MakeSampleLogs(kLogRowsADay, WallSeconds(day), 60);
            logs.insert(logs.end(), rows.begin(), rows.end());
        }
        m_logImage = m_dir.filePath(QStringLiteral("log.img"));
        std::string error;
        QVERIFY2(LogDiskImage::Write(m_logImage, logs, &error), error.c_str());
        disks << m_logImage;
        qputenv("VARPEN_EXTRA_DISKS", disks.join(QLatin1Char(':')).toUtf8());
    }

    // A click on a day of the playback page's calendar makes the search window that day whole,
    // and the search finds the day's recordings (in Santiago the begin kept its old value and the
    // search said "Begin time should earlier than end time").
    void calendarDayPicksTheWholeDay_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QDate>("day");
        QTest::newRow("Santiago, midnight skipped") << "America/Santiago" << QDate(2024, 9, 8);
        QTest::newRow("Berlin, 02:00 hour skipped") << "Europe/Berlin" << QDate(2024, 3, 31);
        QTest::newRow("Berlin, 02:00 hour twice") << "Europe/Berlin" << QDate(2024, 10, 27);
        QTest::newRow("Lord Howe, half an hour skipped") << "Australia/Lord_Howe" << QDate(2024, 10, 6);
        QTest::newRow("Lord Howe, half an hour twice") << "Australia/Lord_Howe" << QDate(2024, 4, 7);
        QTest::newRow("UTC") << "UTC" << QDate(2024, 9, 8);
    }
    void calendarDayPicksTheWholeDay()
    {
        QFETCH(QString, zone);
        QFETCH(QDate, day);
        // The station a few days later: its editors start on that day.
        const ZoneAndClock setting(zone, WallDateTime(day.addDays(3), QTime(9, 0)));
        CPromptScript prompts;
        prompts.SetDefault(1);
        for (int i = 0; i < 4; ++i)
            prompts.Then([](const CPrompt& p) { return p.className == "ChaseDialog" ? CPromptHook::kRunModal : 1; });

        auto page = std::make_unique<CPlayBackWidget>(nullptr, QSize(1280, 1024));
        page->resize(1200, 760);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        Ui_CPlayBackWidget& ui = page->Form();
        const int folder = int(kDays.indexOf(day));
        QVERIFY(ui.m_pComboBoxDisk->SelectEntry(unsigned(1000 + folder), Folder(folder) + QLatin1Char('/')));
        if (!page->IsDiskSearchRunning())
            page->InitDiskTree();
        QTRY_VERIFY_WITH_TIMEOUT(!page->IsDiskSearchRunning(), 30000);
        CCalendarWidget* calendar = ui.m_pCalendarWidget;
        calendar->SetCurrentPage(day.year(), day.month());
        QTRY_VERIFY_WITH_TIMEOUT(!page->DiskSearcher()->isRunning(), 30000);
        QStandardItemModel* model = page->ChannelModel();
        QTRY_COMPARE(model->rowCount(), 1);
        const QModelIndex channel = model->index(0, 0, model->index(0, 0));
        QVERIFY(channel.isValid());

        CalendarFixture::Click(calendar, day);
        QCOMPARE(Held(ui.m_pDateTimeEditBeginTime), day.toString(Qt::ISODate) + " 00:00:00 / " +
                                                        day.toString(Qt::ISODate) + " 00:00:00");
        QCOMPARE(Held(ui.m_pDateTimeEditEndTime), day.toString(Qt::ISODate) + " 23:59:59 / " +
                                                      day.toString(Qt::ISODate) + " 23:59:59");

        CGroupTreeView* tree = ui.m_pPlayBackTreeView;
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, CheckBoxSpot().In(tree, channel));
        QCOMPARE(model->itemFromIndex(channel)->checkState(), Qt::Checked);
        ui.m_pRecordTypeComboBox->setCurrentIndex(0);
        QTest::mouseClick(ui.m_pSearchBtn, Qt::LeftButton);
        QCOMPARE(prompts.Texts(CPrompt::Notice), QStringList());
        QTRY_COMPARE_WITH_TIMEOUT(page->FoundSegments(0).size(), kRecordingsADay, 30000);
        for (const CTimeSegment& found : page->FoundSegments(0))
            QCOMPARE(found.Begin().date(), day);
    }

    // A time typed into a period of the download dialog and into the log page's bounds is kept as
    // typed (in Berlin 02:30 became 01:30 or 03:30), and the log search finds the rows of the
    // minutes typed.
    void typedTimeIsKept_data() { AddChangeDays(); }
    void typedTimeIsKept()
    {
        QFETCH(QString, zone);
        QFETCH(QDate, day);
        QFETCH(QTime, typed);
        const ZoneAndClock setting(zone, WallDateTime(day, QTime(12, 0)));
        const QString from = WallDateTime(day, typed).toString(kShown);
        const QString to = WallDateTime(day, typed.addSecs(10 * 60)).toString(kShown);

        CPlaybackDownLoad dialog(CDownloadWindowSource{}, 0);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTabBar* tabs = dialog.Form().m_pDownloadTabWidget->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(1).center());
        const int k = 2;
        QTest::mouseClick(dialog.PeriodBox(k), Qt::LeftButton);
        QVERIFY(dialog.PeriodBegin(k)->isEnabled());
        TypeInto(dialog.PeriodBegin(k), from);
        TypeInto(dialog.PeriodEnd(k), to);
        QCOMPARE(Held(dialog.PeriodBegin(k)), from + " / " + from);
        QCOMPARE(Held(dialog.PeriodEnd(k)), to + " / " + to);

        CLocalLogWidget log;
        QVERIFY(log.Form().m_pDiskcomboBox->SelectEntry(unsigned(1000 + kDays.size())));
        log.resize(925, 640);
        log.show();
        QVERIFY(QTest::qWaitForWindowExposed(&log));
        TypeInto(log.Form().m_pLogStartDateTimeEdit, from);
        TypeInto(log.Form().m_pLogStopDateTimeEdit, to);
        QCOMPARE(Held(log.Form().m_pLogStartDateTimeEdit), from + " / " + from);
        QCOMPARE(Held(log.Form().m_pLogStopDateTimeEdit), to + " / " + to);
        {
            CPromptScript prompts(CPromptHook::kRunModal);  // the search ends its own progress dialog
            QTest::mouseClick(log.Form().m_pLogSearchBtn, Qt::LeftButton);
            QCOMPARE(prompts.Texts(CPrompt::Notice), QStringList());
        }
        const QAbstractItemModel* rows = log.Form().m_pLogTreeView->model();
        QTRY_COMPARE(rows->rowCount(), 11);  // one a minute, both bounds in
        QCOMPARE(rows->data(rows->index(0, LogColumnTime)).toString(), from);
        QCOMPARE(rows->data(rows->index(10, LogColumnTime)).toString(), to);
    }

    // On a day whose midnight the machine's clock skips, the editors' "today" still begins at
    // 00:00:00 (the download dialog's was 01:00:00), and each ends at 23:59:59; the kit's editor
    // shows the day or the time of day it is given.
    void todayBeginsAtMidnight_data() { AddChangeDays(); }
    void todayBeginsAtMidnight()
    {
        QFETCH(QString, zone);
        QFETCH(QDate, day);
        QFETCH(QTime, typed);
        const ZoneAndClock setting(zone, WallDateTime(day, QTime(12, 0)));
        const QString first = day.toString(Qt::ISODate) + QStringLiteral(" 00:00:00");
        const QString last = day.toString(Qt::ISODate) + QStringLiteral(" 23:59:59");

        // The kit's editor built on a day, on today at a time of day, or on a recorder's time.
        QCOMPARE(Held(std::make_unique<CDateTimeEdit>(day).get()), first + " / " + first);
        const QString at = WallDateTime(day, typed).toString(kShown);
        QCOMPARE(Held(std::make_unique<CDateTimeEdit>(typed).get()), at + " / " + at);
        QCOMPARE(Held(std::make_unique<CDateTimeEdit>(WallDateTime(day, typed)).get()), at + " / " + at);

        CPlaybackDownLoad dialog(CDownloadWindowSource{}, 0);
        for (int k = 0; k < CPlaybackDownLoad::kPeriodCount; ++k) {
            QCOMPARE(Held(dialog.PeriodBegin(k)), first + " / " + first);
            QCOMPARE(Held(dialog.PeriodEnd(k)), last + " / " + last);
        }
        CPlayBackWidget page(nullptr, QSize(1280, 1024));
        QCOMPARE(Held(page.Form().m_pDateTimeEditBeginTime), first + " / " + first);
        QCOMPARE(Held(page.Form().m_pDateTimeEditEndTime), last + " / " + last);
        CLocalLogWidget log;
        QCOMPARE(Held(log.Form().m_pLogStartDateTimeEdit), first + " / " + first);
        const QString tomorrow = day.addDays(1).toString(Qt::ISODate) + QStringLiteral(" 23:59:59");
        QCOMPARE(Held(log.Form().m_pLogStopDateTimeEdit), tomorrow + " / " + tomorrow);
    }
};

QTEST_MAIN(TestEditorZones)
#include "tst_editor_zones.moc"

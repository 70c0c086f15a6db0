// The station on the smallest screens it takes, 1024 x 768 and (built as tst_wide_screen)
// 1366 x 768, with the application's own font, style and style sheet, in English and in Chinese,
// on the "month" sample folder offered as a disk: the window fits the screen; no two controls of
// the page, its play bar or its search panel overlap; in every layout of the cut buttons each play
// window's name and time keep rooms of their own and show what they show in full, a bound window's
// name ending in its whole channel and its time holding at least the time of day, stopped and
// playing; and the time line's last row is reached by scrolling.
#include "app/gui/OstraApplication.h"
#include "engine/PlayBackInteraction.h"
#include "engine/SearchDiskThread.h"
#include "mainwindow/VarpenMainWnd.h"
#include "playback/PlayBackWidget.h"
#include "playback/PlaybackWnd.h"
#include "playback/PlaybackWndLogic.h"
#include "timeline/MultiChartView.h"
#include "tests/support/LanguageRow.h"
#include "timeline/MultiTimeSlider.h"
#include "widgets/CDiskTreeBox.h"
#include "widgets/CGroupTreeView.h"
#include "widgets/CPushButton.h"
#include "widgets/CalendarWidget.h"
#include "widgets/DateTimeEdit.h"
#include "widgets/PromptHook.h"

#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <climits>
#include <memory>

namespace {

#ifndef VARPEN_TEST_SCREEN_WIDTH
#define VARPEN_TEST_SCREEN_WIDTH 1024
#endif
const QSize kScreen(VARPEN_TEST_SCREEN_WIDTH, 768);
const QDate kSampleDay(2024, 1, 30);

QString Describe(const QWidget* w)
{
    return QStringLiteral("%1 %2,%3 %4x%5")
        .arg(w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName())
        .arg(w->x())
        .arg(w->y())
        .arg(w->width())
        .arg(w->height());
}

// The shown widgets among `widgets`, as rectangles in `frame`'s coordinates: none reaches out of
// `frame` and no two of them intersect. Empty when so, else what is wrong.
QString Overlaps(const QList<QWidget*>& widgets, const QWidget* frame)
{
    QStringList wrong;
    QList<QPair<QWidget*, QRect>> shown;
    for (QWidget* w : widgets) {
        if (!w->isVisible())
            continue;
        const QRect r(w->mapTo(frame, QPoint(0, 0)), w->size());
        if (!frame->rect().contains(r))
            wrong << Describe(w) + QStringLiteral(" leaves ") + Describe(frame);
        for (const auto& [other, rect] : shown)
            if (rect.intersects(r))
                wrong << Describe(w) + QStringLiteral(" overlaps ") + Describe(other);
        shown.append({w, r});
    }
    return wrong.join(QStringLiteral("; "));
}

QList<QWidget*> ChildWidgets(const QWidget* parent)
{
    return parent->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
}

// A label shows all of its text in its room.
bool TextFits(const QLabel* label)
{
    return label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width();
}

}  // namespace

class TestSmallScreen : public QObject {
    Q_OBJECT

    LanguageRow m_language;
    std::unique_ptr<CVarpenMainWnd> m_window;

    CPlayBackWidget& Page() { return *m_window->PlayBackPage(); }
    Ui_CPlayBackWidget& Ui() { return Page().Form(); }

    // The tree lists the sample's four channels once the calendar shows its month.
    bool ShowSampleChannels()
    {
        Ui().m_pCalendarWidget->SetCurrentPage(kSampleDay.year(), kSampleDay.month());
        return QTest::qWaitFor(
            [this] {
                const QStandardItemModel* m = Page().ChannelModel();
                return !Page().DiskSearcher()->isRunning() && m->rowCount() == 1 && m->item(0)->rowCount() == 4;
            },
            30000);
    }

    // Ticks the four channels and searches the sample day from window `first` (0-based) on.
    void SearchFrom(int first)
    {
        QTest::mouseClick(Page().PlayWindow(first), Qt::LeftButton);
        QCOMPARE(Page().CurrentWindowIndex(), first);
        QStandardItem* group = Page().ChannelModel()->item(0);
        for (int row = 0; row < group->rowCount(); ++row)
            group->child(row)->setCheckState(Qt::Checked);
        Ui().m_pDateTimeEditBeginTime->setDateTime(QDateTime(kSampleDay, QTime(0, 0)));
        Ui().m_pDateTimeEditEndTime->setDateTime(QDateTime(kSampleDay, QTime(23, 59, 59)));
        CPromptScript prompts(CPromptHook::kRunModal);  // the search ends its own wait dialog
        Ui().m_pSearchBtn->click();
        QCOMPARE(prompts.Count(CPrompt::Exec), 1);
        QCOMPARE(int(Page().Players().size()), 4);
    }

    // A cut button as the operator clicks it; the grid it chooses has placed its windows after.
    void ChooseLayout(QToolButton* cut)
    {
        cut->click();
        Ui().m_pPlayAreaFrame->layout()->activate();
    }

    // In every shown play window the name and the time keep rooms of their own, and each shows
    // what it shows in full; a bound window's name ends in its whole channel (the rest of it cut
    // where it must be) and its time holds at least hh:mm:ss. Empty when so, else what is wrong;
    // `narrowest` gets the width of the narrowest window shown.
    QString TitlesWrong(const QString& layout, int* narrowest = nullptr)
    {
        static const QRegularExpression kTime(QStringLiteral("^(\\d{4}-\\d\\d-\\d\\d )?\\d\\d:\\d\\d:\\d\\d$"));
        QStringList wrong;
        for (int i = 0; CPlaybackWnd* wnd = Page().PlayWindow(i); ++i) {
            if (!wnd->isVisible())
                continue;
            if (narrowest)
                *narrowest = std::min(*narrowest, wnd->width());
            const QString where =
                QStringLiteral("%1 window %2 (%3x%4): ").arg(layout).arg(i + 1).arg(wnd->width()).arg(wnd->height());
            const QString title = wnd->TitleLabel()->text();
            const QString time = wnd->TimeLabel()->text();
            const QString overlaps = Overlaps(QList<QWidget*>{wnd->TitleLabel(), wnd->TimeLabel()}, wnd);
            if (!overlaps.isEmpty())
                wrong << where + overlaps;
            if (!TextFits(wnd->TitleLabel()))
                wrong << where + QStringLiteral("title cut: ") + title;
            if (!TextFits(wnd->TimeLabel()))
                wrong << where + QStringLiteral("time cut: ") + time;
            if (!kTime.match(time).hasMatch())
                wrong << where + QStringLiteral("no time: ") + time;
            if (const CPlayBackInteraction* player = Page().PlayerAt(i)) {
                const Varpen::CChannel channel = player->GetChannel();
                const QString tail = PlayWnd::ChannelText(QCoreApplication::translate("CPlaybackWnd", "channel"),
                                                          channel.GetNumber(), channel.GetFlag());
                if (!title.endsWith(QStringLiteral(" ") + tail) && title != QChar(0x2026) + tail)
                    wrong << where + title + QStringLiteral(" lacks ") + tail;
            }
        }
        return wrong.join(QStringLiteral("; "));
    }

    // The column of the time line where row `row` has a bar, and the band of that row there.
    int BarColumn(int row, int* top, int* bottom)
    {
        CMultiTimeSlider* timeLine = Ui().m_pMultiTimeSlider;
        auto rowAt = [timeLine](int x, int y) {
            int r = -1;
            time_t t = 0;
            return timeLine->ClickTarget(QPoint(x, y), &r, &t) ? r : -1;
        };
        int column = -1;
        for (int x = 0; x < timeLine->width() && column < 0; ++x)
            for (int y = 0; y < timeLine->height() && column < 0; ++y)
                if (rowAt(x, y) == row)
                    column = x;
        *top = -1;
        *bottom = -1;
        for (int y = 0; column >= 0 && y < timeLine->height(); ++y) {
            if (rowAt(column, y) == row) {
                *top = *top < 0 ? y : *top;
                *bottom = y;
            }
        }
        return column;
    }

private slots:
    void init()
    {
        QVERIFY(m_language.Install());
        const QScreen* screen = QGuiApplication::primaryScreen();
        QCOMPARE(screen->size(), kScreen);
        m_window = std::make_unique<CVarpenMainWnd>();
        m_window->setFixedSize(CVarpenMainWnd::WindowSizeFor(screen->size(), screen->availableGeometry().size()));
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_window->StartFirstScan();
        QVERIFY(ShowSampleChannels());
    }

    void cleanup()
    {
        if (m_window)
            Page().OnBtnStop();
        m_window.reset();
        m_language.Remove();
    }

    void initTestCase_data() { LanguageRow::AddRows(); }

    // The window on the screen; the page's parts, the play bar's controls and the search panel's
    // fields side by side, each inside its frame.
    void nothingOverlaps()
    {
        QVERIFY(QGuiApplication::primaryScreen()->availableGeometry().contains(m_window->frameGeometry()));
        // Its parts need no more than the window has: nothing is pushed out at the bottom.
        const QSize needed = m_window->layout()->minimumSize();
        QVERIFY2(needed.height() <= m_window->height() && needed.width() <= m_window->width(),
                 qPrintable(QStringLiteral("%1x%2").arg(needed.width()).arg(needed.height())));
        Ui_CPlayBackWidget& ui = Ui();
        const QList<QWidget*> parts{ui.m_pLabelDisk,   ui.m_pComboBoxDisk,   ui.m_pPlayBackTreeView,
                                    ui.m_pBottomFrame, ui.m_pPlayAreaFrame,  ui.frame_4,
                                    ui.m_pFrameBottom, ui.m_pMultiTimeSlider};
        QString overlaps = Overlaps(parts, m_window.get());
        QVERIFY2(overlaps.isEmpty(), qPrintable(overlaps));
        overlaps = Overlaps(ChildWidgets(ui.m_pFrameBottom), ui.m_pFrameBottom);
        QVERIFY2(overlaps.isEmpty(), qPrintable(QStringLiteral("play bar: ") + overlaps));
        overlaps = Overlaps(ChildWidgets(ui.m_pBottomFrame), ui.m_pBottomFrame);
        QVERIFY2(overlaps.isEmpty(), qPrintable(QStringLiteral("search panel: ") + overlaps));
    }

    // The titles in the layouts of the four cut buttons, the four channels bound to windows 1 to 4.
    void titlesKeepTheirRooms()
    {
        SearchFrom(0);
        QString wrong = TitlesWrong(QStringLiteral("4 windows"));
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        ChooseLayout(Ui().m_pNineBtn);
        wrong = TitlesWrong(QStringLiteral("9 windows"));
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        ChooseLayout(Ui().m_pMoreCutBtn);
        wrong = TitlesWrong(QStringLiteral("16 windows"));
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        // One window again: it shows its whole title and the whole time.
        ChooseLayout(Ui().m_pOneCutBtn);
        wrong = TitlesWrong(QStringLiteral("1 window"));
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        QVERIFY(!Page().PlayWindow(0)->TitleLabel()->text().contains(QChar(0x2026)));
        QCOMPARE(Page().PlayWindow(0)->TimeLabel()->text(), QStringLiteral("0000-00-00 00:00:00"));
    }

    // The 16-window layout with the channels bound to windows 13 to 16 (on a wide screen small
    // cells of 128 x 82), stopped and with window 16 playing.
    void titlesOfTheLastWindows()
    {
        ChooseLayout(Ui().m_pMoreCutBtn);
        SearchFrom(12);
        int narrowest = INT_MAX;
        QString wrong = TitlesWrong(QStringLiteral("16 windows"), &narrowest);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        QVERIFY2(narrowest <= 182, qPrintable(QString::number(narrowest)));

        QScrollBar* scroll = Ui().m_pMultiTimeSlider->View()->ScrollBar();
        scroll->setValue(scroll->maximum());
        int top = -1;
        int bottom = -1;
        const int column = BarColumn(15, &top, &bottom);
        QVERIFY2(column >= 0, "the last row's bar is not shown");
        QTest::mouseClick(Ui().m_pMultiTimeSlider, Qt::LeftButton, {}, QPoint(column, (top + bottom) / 2));
        QTRY_VERIFY(Page().PlayerAt(15)->IsPlaying());
        const QLabel* time = Page().PlayWindow(15)->TimeLabel();
        QTRY_VERIFY_WITH_TIMEOUT(!time->text().endsWith(QStringLiteral("00:00:00")), 10000);
        wrong = TitlesWrong(QStringLiteral("16 windows, window 16 playing"));
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }

    // Bars on rows 13 to 16: the scroll bar brings the last row into the part of the time line on
    // the screen, where a click on its bar plays window 16.
    void lastTimeLineRowReachable()
    {
        ChooseLayout(Ui().m_pMoreCutBtn);
        SearchFrom(12);
        CMultiTimeSlider* timeLine = Ui().m_pMultiTimeSlider;
        QScrollBar* scroll = timeLine->View()->ScrollBar();
        QVERIFY(scroll->isVisible());
        scroll->setValue(scroll->maximum());
        int top = -1;
        int bottom = -1;
        const int column = BarColumn(15, &top, &bottom);
        QVERIFY2(column >= 0, "the last row's bar is not shown");
        const QRect band(timeLine->mapToGlobal(QPoint(column, top)), timeLine->mapToGlobal(QPoint(column, bottom)));
        QVERIFY2(QGuiApplication::primaryScreen()->geometry().contains(band),
                 qPrintable(QStringLiteral("row 16 at %1..%2 on the screen").arg(band.top()).arg(band.bottom())));
        QSignalSpy clicks(timeLine, &CMultiTimeSlider::MouseClick);
        QTest::mouseClick(timeLine, Qt::LeftButton, {}, QPoint(column, (top + bottom) / 2));
        QCOMPARE(clicks.size(), 1);
        QCOMPARE(clicks.first().at(0).toInt(), 15);
        QTRY_VERIFY(Page().PlayerAt(15)->IsPlaying());
    }
};

// One offscreen screen of the chosen size and the month sample offered as the only extra disk.
int main(int argc, char** argv)
{
    QTemporaryDir config;
    QTemporaryDir runtime;
    QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString screen = config.filePath(QStringLiteral("screen.json"));
    {
        QFile json(screen);
        if (json.open(QIODevice::WriteOnly))
            json.write(QStringLiteral(R"({"screens":[{"name":"S1","x":0,"y":0,"width":%1,"height":%2,)"
                                      R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})")
                           .arg(kScreen.width())
                           .arg(kScreen.height())
                           .toUtf8());
    }
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + screen.toUtf8());
    qputenv("VARPEN_CONFIG_DIR", config.path().toUtf8());
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    qputenv("VARPEN_EXTRA_DISKS",
            (qEnvironmentVariable("VARPEN_BUILD_DIR") + QStringLiteral("/samples/test/month")).toUtf8());
    COstraApplication app(argc, argv, QStringLiteral("VarpenSmallScreen"));
    TestSmallScreen test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_small_screen.moc"

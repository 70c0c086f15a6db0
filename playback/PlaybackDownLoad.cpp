/*
 * A dialog that downloads one play window's recordings, either as files ticked in a table or as up
 * to four time periods. setupUi builds the two tabs, the size labels and the buttons. Init wires
 * them and sizes the table, and FillFileList fills the table through a feeder thread under a
 * progress dialog. OnDownLoad checks free space and the periods, then StartNextDownload starts one
 * job on the downloader: all ticked files at once, or else the first ticked period. The
 * downloader's events come back queued to OnPlaybackRemoteEvent, which updates status cells and
 * bars and, on completion, chains the next job while anything stays ticked; a timer polls progress
 * and free space meanwhile.
 */
#include "playback/PlaybackDownLoad.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QSpacerItem>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QtDebug>

#include "app/CommonUtil.h"
#include "app/FreeSpaceCache.h"
#include "app/WallClock.h"
#include "engine/PlayBackInteraction.h"
#include "playback/DataDistributionThread.h"
#include "playback/DownloadPeriods.h"
#include "playback/Logging.h"
#include "widgets/CInformationDlg.h"
#include "widgets/CProgress.h"
#include "widgets/CPushButton.h"
#include "widgets/CTableView.h"
#include "widgets/CWarnDlg.h"
#include "widgets/CalendarWidget.h"
#include "widgets/ColumnWidths.h"
#include "widgets/DateTimeEdit.h"

#include <algorithm>

namespace {

// Style for the tab bar: the selected tab is lighter, and unselected tabs sit 2 pixels lower.
const char* const kTabSheet =
    "QTabBar::tab { color: rgb(40,40,40); background: rgb(210,210,210); border: 2px solid rgb(188,188,188);"
    " border-bottom-color: #C2C7CB; border-top-left-radius: 4px; border-top-right-radius: 4px;"
    " min-width: 24ex; padding: 2px; }"
    "QTabBar::tab:selected { background: rgb(227,227,227); border-color: rgb(205,205,205);"
    " border-bottom-color: #C2C7CB; }"
    "QTabBar::tab:!selected { margin-top: 2px; }";

// Key passed to CCommonUtil::GetOutputSavePath for the download folder; the same key picks the
// folder whose free space is read and whose cache answers Init accepts.
constexpr int kSettingDownloadSavePath = 5;
// Wide enough for "yyyy-MM-dd hh:mm:ss" beside the calendar button.
constexpr int kEditWidth_px = 175;
// The index column holds the header's check box beside "Index" (60 pixels leave 38 beside the
// box, and "Index" shows cut to "ndex").
constexpr int kIndexColumnWidth_px = 75;
// Least widths only: Init widens a column where its measured texts need more.
constexpr int kTimeColumnWidth_px = 160;
constexpr int kStatusColumnWidth_px = 160;

}  // namespace

// Builds the widgets into form: a tab holding the file table, a tab holding four period rows, two
// size lines and a bottom row of three buttons; every member pointer the dialog reads later is set
// here.
void Ui_CPlaybackDownloadClass::setupUi(QWidget* form)
{
    // Only a form without a name gets one, so a name the caller set is kept.
    if (form->objectName().isEmpty())
        form->setObjectName(QStringLiteral("CPlaybackDownloadClass"));
    form->resize(640, 525);
    gridLayout = new QGridLayout(form);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));

    m_pDownloadTabWidget = new QTabWidget(form);
    m_pDownloadTabWidget->setObjectName(QStringLiteral("m_pDownloadTabWidget"));
    m_pDownloadTabWidget->setStyleSheet(QString::fromLatin1(kTabSheet));
    tab = new QWidget();
    tab->setObjectName(QStringLiteral("tab"));
    gridLayout_2 = new QGridLayout(tab);
    gridLayout_2->setObjectName(QStringLiteral("gridLayout_2"));
    gridLayout_2->setContentsMargins(9, 9, 9, 9);
    m_pFileView = new CTableView(tab);
    m_pFileView->setObjectName(QStringLiteral("m_pFileView"));
    gridLayout_2->addWidget(m_pFileView, 0, 0);
    m_pDownloadTabWidget->addTab(tab, QString());

    tab_2 = new QWidget();
    tab_2->setObjectName(QStringLiteral("tab_2"));
    gridLayout_3 = new QGridLayout(tab_2);
    gridLayout_3->setObjectName(QStringLiteral("gridLayout_3"));
    label = new QLabel(tab_2);
    label->setObjectName(QStringLiteral("label"));
    label->setMinimumHeight(24);
    gridLayout_3->addWidget(label, 0, 1);
    label_2 = new QLabel(tab_2);
    label_2->setObjectName(QStringLiteral("label_2"));
    gridLayout_3->addWidget(label_2, 0, 2);

    // Addresses of the four members of each kind, so the loop builds the rows alike and fills the
    // members; period k sits in grid row k + 1, since row 0 holds the two headings.
    QCheckBox** boxes[] = {&m_pFirstPeriodCheckBox, &m_pSecondPeriodCheckBox, &m_pThirdPeriodCheckBox,
                           &m_pFourPeriodCheckBox};
    CDateTimeEdit** begins[] = {&m_pFirstBeginTime, &m_pSecondBeginTime, &m_pThirdBeginTime, &m_pFourBeginTime};
    CDateTimeEdit** ends[] = {&m_pFirstEndTime, &m_pSecondEndTime, &m_pThirdEndTime, &m_pFourEndTime};
    QProgressBar** bars[] = {&m_pFirstProgressBar, &m_pSecondProgressBar, &m_pThirdProgressBar, &m_pFourProgressBar};
    // Object names follow the member names: k = 1 gives "m_pSecondPeriodCheckBox",
    // "m_pSecondBeginTime" and so on.
    const char* const names[] = {"First", "Second", "Third", "Four"};
    for (int k = 0; k < 4; ++k) {
        const QString n = QString::fromLatin1(names[k]);
        QCheckBox* box = new QCheckBox(tab_2);
        box->setObjectName(QStringLiteral("m_p%1PeriodCheckBox").arg(n));
        gridLayout_3->addWidget(box, k + 1, 0);
        CDateTimeEdit* begin = new CDateTimeEdit(tab_2);
        begin->setObjectName(QStringLiteral("m_p%1BeginTime").arg(n));
        // The edits start disabled and follow their box through the toggled connections below;
        // SetBusyState sets them again around a job.
        begin->setEnabled(false);
        begin->setMinimumHeight(24);
        begin->setMinimumWidth(kEditWidth_px);
        gridLayout_3->addWidget(begin, k + 1, 1);
        CDateTimeEdit* end = new CDateTimeEdit(tab_2);
        end->setObjectName(QStringLiteral("m_p%1EndTime").arg(n));
        end->setEnabled(false);
        end->setMinimumHeight(24);
        end->setMinimumWidth(kEditWidth_px);
        gridLayout_3->addWidget(end, k + 1, 2);
        QProgressBar* bar = new QProgressBar(tab_2);
        bar->setObjectName(QStringLiteral("m_p%1ProgressBar").arg(n));
        bar->setValue(0);
        bar->setTextVisible(false);
        // The bars are thin lines without text, so only their fill shows progress.
        bar->setMaximumHeight(8);
        gridLayout_3->addWidget(bar, k + 1, 3);
        QObject::connect(box, &QCheckBox::toggled, begin, &QWidget::setEnabled);
        QObject::connect(box, &QCheckBox::toggled, end, &QWidget::setEnabled);
        *boxes[k] = box;
        *begins[k] = begin;
        *ends[k] = end;
        *bars[k] = bar;
    }
    // One spacer spanning rows 2 and 3 in column 4 takes the spare width, and one in row 5 keeps
    // the period rows at the top.
    gridLayout_3->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 2, 4, 2, 1);
    gridLayout_3->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 5, 1);
    m_pDownloadTabWidget->addTab(tab_2, QString());
    // The tab widget spans both columns of row 0; rows 1 and 2 hold the size lines and row 3 the
    // buttons.
    gridLayout->addWidget(m_pDownloadTabWidget, 0, 0, 1, 2);

    label_3 = new QLabel(form);
    label_3->setObjectName(QStringLiteral("label_3"));
    label_3->setMinimumHeight(23);
    gridLayout->addWidget(label_3, 1, 0);
    m_pAllFileLabel = new QLabel(form);
    m_pAllFileLabel->setObjectName(QStringLiteral("m_pAllFileLabel"));
    m_pAllFileLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    gridLayout->addWidget(m_pAllFileLabel, 1, 1);
    label_4 = new QLabel(form);
    label_4->setObjectName(QStringLiteral("label_4"));
    label_4->setMinimumHeight(23);
    gridLayout->addWidget(label_4, 2, 0);
    m_pHardSpaceLabel = new QLabel(form);
    m_pHardSpaceLabel->setObjectName(QStringLiteral("m_pHardSpaceLabel"));
    gridLayout->addWidget(m_pHardSpaceLabel, 2, 1);

    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    // Each button is made on the form, at least 90 pixels wide, and added to the bottom row after
    // the spacer in the order of the calls below.
    auto button = [form, this](const char* name) {
        CPushButton* b = new CPushButton(form);
        b->setObjectName(QString::fromLatin1(name));
        b->setMinimumWidth(90);
        horizontalLayout->addWidget(b);
        return b;
    };
    m_pDownloadBtn = button("m_pDownloadBtn");
    m_pStopBtn = button("m_pStopBtn");
    m_pCancelBtn = button("m_pCancelBtn");
    // Download and Stop start disabled: OnUpdateDownloadBtnState enables Download and SetBusyState
    // enables Stop.
    m_pDownloadBtn->setEnabled(false);
    m_pStopBtn->setEnabled(false);
    gridLayout->addLayout(horizontalLayout, 3, 0, 1, 2);

    // The texts are set only once every widget exists, since retranslateUi reaches all of them.
    retranslateUi(form);
    m_pDownloadTabWidget->setCurrentIndex(0);
}

// Sets every visible text through the "CPlaybackDownloadClass" context, so a translation loaded
// for that context applies; it can be called again to set them anew.
void Ui_CPlaybackDownloadClass::retranslateUi(QWidget* form)
{
    form->setWindowTitle(QCoreApplication::translate("CPlaybackDownloadClass", "Form"));
    m_pDownloadTabWidget->setTabText(m_pDownloadTabWidget->indexOf(tab),
                                     QCoreApplication::translate("CPlaybackDownloadClass", "Download By File"));
    m_pDownloadTabWidget->setTabText(m_pDownloadTabWidget->indexOf(tab_2),
                                     QCoreApplication::translate("CPlaybackDownloadClass", "Download By Time"));
    label->setText(QCoreApplication::translate("CPlaybackDownloadClass", "Start Time"));
    label_2->setText(QCoreApplication::translate("CPlaybackDownloadClass", "End Time"));
    m_pFirstPeriodCheckBox->setText(QCoreApplication::translate("CPlaybackDownloadClass", "Time Period 1"));
    m_pSecondPeriodCheckBox->setText(QCoreApplication::translate("CPlaybackDownloadClass", "Time Period 2"));
    m_pThirdPeriodCheckBox->setText(QCoreApplication::translate("CPlaybackDownloadClass", "Time Period 3"));
    m_pFourPeriodCheckBox->setText(QCoreApplication::translate("CPlaybackDownloadClass", "Time Period 4"));
    label_3->setText(QCoreApplication::translate("CPlaybackDownloadClass", "All selected files size:"));
    label_4->setText(QCoreApplication::translate("CPlaybackDownloadClass", "The remaining disk space size:"));
    m_pDownloadBtn->setText(QCoreApplication::translate("CPlaybackDownloadClass", "DownLoad"));
    m_pStopBtn->setText(QCoreApplication::translate("CPlaybackDownloadClass", "Stop"));
    m_pCancelBtn->setText(QCoreApplication::translate("CPlaybackDownloadClass", "Cancel"));
}

// ------------------------------------------------------------------------------------------

CPlaybackDownLoad::CPlaybackDownLoad(const CDownloadWindowSource& source, int windowIndex, QWidget* parent)
    : CBaseDialog(parent, false, false, false), m_source(source), m_windowIndex(windowIndex)
{
    // All widgets, sizes and connections are made there.
    Init();
}

CPlaybackDownLoad::~CPlaybackDownLoad()
{
    // A job still running ends with the dialog; its last events have no one to go to.
    disconnect(&m_downloader, nullptr, this, nullptr);
    // Polling stops, then the downloader's job is stopped with the same call OnStopDonload makes.
    m_pCheckTimer->stop();
    m_downloader.Stop(false);
}

void CPlaybackDownLoad::Init()
{
    // The widgets go into the base dialog's content frame, and the minimum width below is worked
    // out from that frame's layout.
    m_ui.setupUi(GetContentFrame());
    m_ui.m_pStopBtn->setEnabled(false);
    // Each period starts as the whole of today, 00:00:00 to 23:59:59, in wall-clock time.
    const QDate today = WallNow().date();
    for (int k = 0; k < kPeriodCount; ++k) {
        PeriodBegin(k)->setDateTime(WallDateTime(today, QTime(0, 0, 0)));
        PeriodEnd(k)->setDateTime(WallDateTime(today, QTime(23, 59, 59)));
    }
    // The timer fires every kCheck_ms while a job runs: StartAccepted starts it, and EndJob and
    // OnStopDonload stop it.
    m_pCheckTimer = new QTimer(this);
    m_pCheckTimer->setInterval(kCheck_ms);
    connect(m_pCheckTimer, &QTimer::timeout, this, &CPlaybackDownLoad::OnDownLoadCheck);
    // The free space is read on the cache's worker: its answer updates the label when it comes.
    connect(
        CFreeSpaceCache::Instance(), &CFreeSpaceCache::Answered, this,
        [this](const QString& folder) {
            // The cache answers for any folder it was asked about; only the download folder's
            // answer reaches the label, and the folder is looked up again on each answer, so a
            // changed setting is followed.
            if (folder == CCommonUtil::GetOutputSavePath(kSettingDownloadSavePath))
                ShowFreeSpace(CFreeSpaceCache::Instance()->Peek(folder));
        },
        Qt::QueuedConnection);
    ShowCloseBtn(true);
    resize(650, 640);
    connect(m_ui.m_pDownloadBtn, &QPushButton::clicked, this, &CPlaybackDownLoad::OnDownLoad);
    connect(m_ui.m_pStopBtn, &QPushButton::clicked, this, &CPlaybackDownLoad::OnStopDonload);
    // Cancel only closes the dialog.
    connect(m_ui.m_pCancelBtn, &QPushButton::clicked, this, &QWidget::close);

    // The model is parented to the view; column 0's header carries a check state, starting
    // unchecked, and FillFileList resets it on each refill.
    m_pFileModel = new CStandardItemModel(m_ui.m_pFileView);
    m_pFileModel->insertColumns(0, CDataDistributionThread::kColumnCount);
    m_pFileModel->setHorizontalHeaderLabels({tr("Index"), tr("Start Time"), tr("End Time"), tr("Size"), tr("Status")});
    m_pFileModel->setHeaderData(0, Qt::Horizontal, Qt::Unchecked, Qt::CheckStateRole);
    m_ui.m_pFileView->setModel(m_pFileModel);
    // The times and the status are 160 pixels wide, widened where their texts need more in our
    // face ("Download Completed" was cut); never narrower.
    CTableView* view = m_ui.m_pFileView;
    // One sample in the time format stands for every start and end time, since each such text has
    // the same characters.
    const QStringList times{QStringLiteral("0000-00-00 00:00:00")};
    // The statuses are the texts SetStatus writes, plus "Wait" in the feeder's own translation
    // context, so each is measured as it will show.
    const QStringList statuses{QCoreApplication::translate("CDataDistributionThread", "Wait"),
                               tr("Starting"),
                               tr("Downloading"),
                               tr("Download Completed"),
                               tr("Manual Stop"),
                               tr("Download Exception")};
    // A column gets the larger of its given width and what its texts need: if the translated
    // "Download Completed" needs 190 pixels, the status column is 190; if every status fits in
    // 160, it stays 160.
    const auto widened = [view](int column, int given_px, const QStringList& texts) {
        view->setColumnWidth(column, std::max(given_px, ColumnWidths::Needed(*view, column, texts)));
    };
    // With no texts to measure, the index column keeps its 75 pixels unless Needed reports more
    // for the column alone.
    widened(CDataDistributionThread::kIndexColumn, kIndexColumnWidth_px, {});
    widened(CDataDistributionThread::kStartColumn, kTimeColumnWidth_px, times);
    widened(CDataDistributionThread::kEndColumn, kTimeColumnWidth_px, times);
    widened(CDataDistributionThread::kStatusColumn, kStatusColumnWidth_px, statuses);
    // The whole table lies in its view, beside the scroll bar that many rows bring, and the view in
    // the dialog: the dialog is widened for it where its own width would cut the status.
    ensurePolished();
    // The view's least width is the columns' total plus the frame on both sides plus one vertical
    // scroll bar, so every column shows even when a scroll bar appears.
    view->setMinimumWidth(view->header()->length() + 2 * view->frameWidth() +
                          view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view));
    const QMargins around = layout()->contentsMargins();
    // The dialog's least width is the content layout's least width plus the dialog layout's left
    // and right margins; the resize only widens, keeping the height.
    setMinimumWidth(GetContentFrame()->layout()->minimumSize().width() + around.left() + around.right());
    resize(std::max(width(), minimumWidth()), height());

    // Any check change in the table and any change of a period's box or times recomputes the
    // selected size and the button state.
    connect(m_pFileModel, &QStandardItemModel::itemChanged, this, &CPlaybackDownLoad::OnSelectFileSizeChanged);
    for (int k = 0; k < kPeriodCount; ++k) {
        connect(PeriodBox(k), &QCheckBox::stateChanged, this, &CPlaybackDownLoad::OnSelectFileSizeChanged);
        connect(PeriodBegin(k), &QDateTimeEdit::dateTimeChanged, this, &CPlaybackDownLoad::OnSelectFileSizeChanged);
        connect(PeriodEnd(k), &QDateTimeEdit::dateTimeChanged, this, &CPlaybackDownLoad::OnSelectFileSizeChanged);
    }
    // Every signal of the downloader leaves from its own thread: they arrive queued, in order.
    connect(&m_downloader, &Varpen::CStreamDownloader::DownloadSignal, this, &CPlaybackDownLoad::OnPlaybackRemoteEvent);
    connect(&m_downloader, &Varpen::CStreamDownloader::DownloadFiles, this, &CPlaybackDownLoad::OnGetFiles);
    // Called once so the size line shows before anything is changed.
    OnSelectFileSizeChanged();
}

// Period k, 0 to 3, maps to the first to fourth period row; k is not range-checked, so callers
// loop from 0 to kPeriodCount - 1.
QCheckBox* CPlaybackDownLoad::PeriodBox(int k) const
{
    QCheckBox* const boxes[] = {m_ui.m_pFirstPeriodCheckBox, m_ui.m_pSecondPeriodCheckBox, m_ui.m_pThirdPeriodCheckBox,
                                m_ui.m_pFourPeriodCheckBox};
    return boxes[k];
}
CDateTimeEdit* CPlaybackDownLoad::PeriodBegin(int k) const
{
    CDateTimeEdit* const edits[] = {m_ui.m_pFirstBeginTime, m_ui.m_pSecondBeginTime, m_ui.m_pThirdBeginTime,
                                    m_ui.m_pFourBeginTime};
    return edits[k];
}
CDateTimeEdit* CPlaybackDownLoad::PeriodEnd(int k) const
{
    CDateTimeEdit* const edits[] = {m_ui.m_pFirstEndTime, m_ui.m_pSecondEndTime, m_ui.m_pThirdEndTime,
                                    m_ui.m_pFourEndTime};
    return edits[k];
}
QProgressBar* CPlaybackDownLoad::PeriodBar(int k) const
{
    QProgressBar* const bars[] = {m_ui.m_pFirstProgressBar, m_ui.m_pSecondProgressBar, m_ui.m_pThirdProgressBar,
                                  m_ui.m_pFourProgressBar};
    return bars[k];
}

// Seconds from the wall clock's conversion, as the time_t the engine and the downloader take.
time_t CPlaybackDownLoad::ToTime(const QDateTime& t)
{
    return time_t(WallSeconds(t));
}

// The engine is asked of the source's callback on every call, so it follows whatever engine the
// window holds now; null when there is no callback or the callback gives none.
CPlayBackInteraction* CPlaybackDownLoad::Engine() const
{
    return m_source.engine ? m_source.engine(m_windowIndex) : nullptr;
}

// The name is kept and shown in brackets, so "Cam 1" gives the translated "Files download"
// followed by "(Cam 1)".
void CPlaybackDownLoad::SetTitle(const QString& name)
{
    m_windowName = name;
    CBaseDialog::SetTitle(tr("Files download") + "(" + name + ")");
}

// Free space is refreshed on every call, but the table is rebuilt only while m_refill is set
// (ResetPeriods sets it), and m_refill is cleared only once an engine exists, so a show before the
// first search tries again on the next show.
void CPlaybackDownLoad::FillFileList()
{
    CheckDiskSpace();
    if (!m_refill)
        return;
    ClearFileTable();
    m_pFileModel->setHeaderData(0, Qt::Horizontal, Qt::Unchecked, Qt::CheckStateRole);
    m_tableFiles.clear();
    // A window that no search has bound yet has nothing to list: the show after its first
    // search builds the table.
    if (!Engine())
        return;
    m_refill = false;
    // The window's file list is kept: each row names its file by position in this copy
    // (kPositionRole), which DownloadByFile reads.
    m_tableFiles = m_source.files ? m_source.files(m_windowIndex) : Varpen::SingleFileList();
    CProgress progress(this);
    // A handshake under the progress dialog's event loop: the feeder sends a batch, OnRevItems
    // appends it and emits SignalFinishedRev, which lets the feeder go on through OnStartNow;
    // SendFinished closes the progress dialog, so exec returns once the feeder has sent all.
    CDataDistributionThread feeder(m_tableFiles, this);
    connect(&feeder, &CDataDistributionThread::SignalProgressChanged, &progress,
            qOverload<int, int>(&CProgress::OnProgressChanged), Qt::QueuedConnection);
    connect(this, &CPlaybackDownLoad::SignalFinishedRev, &feeder, &CDataDistributionThread::OnStartNow);
    connect(&feeder, &CDataDistributionThread::SendFinished, &progress, &CProgress::OnConfirmBtnClicked);
    connect(&feeder, &CDataDistributionThread::SignalSendItems, this, &CPlaybackDownLoad::OnRevItems);
    feeder.Start();
    progress.exec();
    OnUpdateDownloadBtnState();
    // The feeder goes first: its destructor lets the worker send what is left and joins it.
}

// The model takes the items as a new row; the signal after it is the feeder's go-ahead for the
// next batch.
void CPlaybackDownLoad::OnRevItems(const QList<QStandardItem*>& listItems)
{
    m_pFileModel->appendRow(listItems);
    emit SignalFinishedRev();
}

// The kept status cells belong to the rows removed here, so they are dropped first.
void CPlaybackDownLoad::ClearFileTable()
{
    m_jobStatusItems.clear();
    m_pFileModel->removeRows(0, m_pFileModel->rowCount());
}

// Marks the table for a rebuild at the next FillFileList, clears the bars and unticks all periods;
// unlike Init, each period now runs from the present moment to 23:59:59 today.
void CPlaybackDownLoad::ResetPeriods()
{
    m_refill = true;
    ResetProgress();
    const QDateTime now = WallNow();
    for (int k = 0; k < kPeriodCount; ++k) {
        PeriodBox(k)->setChecked(false);
        PeriodBegin(k)->setDateTime(now);
        PeriodEnd(k)->setDateTime(WallDateTime(now.date(), QTime(23, 59, 59)));
    }
}

// A partly checked row counts as checked; a missing row does not.
bool CPlaybackDownLoad::IsRowChecked(int row) const
{
    const QStandardItem* item = m_pFileModel->item(row, 0);
    return item && item->checkState() != Qt::Unchecked;
}

// True when any row is checked; the header's own check state is not read, and an empty table gives
// false.
bool CPlaybackDownLoad::IsHeaderChecked() const
{
    for (int r = 0; r < m_pFileModel->rowCount(); ++r)
        if (IsRowChecked(r))
            return true;
    return false;
}

bool CPlaybackDownLoad::IsAnyPeriodChecked() const
{
    for (int k = 0; k < kPeriodCount; ++k)
        if (PeriodBox(k)->isChecked())
            return true;
    return false;
}

bool CPlaybackDownLoad::IsAnythingSelected() const
{
    return IsHeaderChecked() || IsAnyPeriodChecked();
}

// Each checked row's size is read from kSizeRole on its column 0 item.
quint64 CPlaybackDownLoad::SumCheckedFileSizes() const
{
    quint64 total = 0;
    for (int r = 0; r < m_pFileModel->rowCount(); ++r)
        if (IsRowChecked(r))
            total += m_pFileModel->item(r, 0)->data(CDataDistributionThread::kSizeRole).toULongLong();
    return total;
}

// Zero without an engine; otherwise the engine sizes each ticked period between its begin and end.
quint64 CPlaybackDownLoad::SumCheckedPeriodSizes() const
{
    CPlayBackInteraction* engine = Engine();
    if (!engine)
        return 0;
    quint64 total = 0;
    for (int k = 0; k < kPeriodCount; ++k)
        if (PeriodBox(k)->isChecked())
            total += engine->GetDataSizeByTime(ToTime(PeriodBegin(k)->dateTime()), ToTime(PeriodEnd(k)->dateTime()));
    return total;
}

void CPlaybackDownLoad::OnSelectFileSizeChanged()
{
    // The line shows files and periods together: two ticked files of 1 MiB each and a period the
    // engine sizes at 3 MiB give 5 MiB, as FormatSize writes it.
    m_ui.m_pAllFileLabel->setText(CCommonUtil::FormatSize(SumCheckedFileSizes() + SumCheckedPeriodSizes()));
    OnUpdateDownloadBtnState();
}

// Without an engine the button is left as it is; otherwise Download is enabled whenever no job is
// marked running and the downloader is idle, whatever is ticked, since a start with nothing ticked
// starts nothing.
void CPlaybackDownLoad::OnUpdateDownloadBtnState()
{
    if (!Engine())
        return;
    m_ui.m_pDownloadBtn->setEnabled(!m_jobRunning && !m_downloader.IsBusy());
}

// Returns kSpaceEnough or kSpaceLow and updates the label from the cache's current reading.
int CPlaybackDownLoad::CheckDiskSpace()
{
    // From the free-space cache: the GUI never waits for the folder's disk.
    return ShowFreeSpace(CFreeSpaceCache::Instance()->Read(CCommonUtil::GetOutputSavePath(kSettingDownloadSavePath)));
}

int CPlaybackDownLoad::ShowFreeSpace(const CFreeSpaceCache::Reading& reading)
{
    if (!reading.known) {
        // Not read yet (a slow disk): the label waits for the answer, and a start goes ahead: the
        // downloader checks the folder on its own thread before it writes.
        return kSpaceEnough;
    }
    if (!reading.ok) {
        // Unknown free space is too little: nothing is started on a folder that cannot be asked.
        m_ui.m_pHardSpaceLabel->setText(tr("Unknown"));
        return kSpaceLow;
    }
    // A known reading below kMinFree_bytes counts as low; exactly kMinFree_bytes is enough.
    m_ui.m_pHardSpaceLabel->setText(CCommonUtil::FormatSize(reading.freeBytes));
    return reading.freeBytes < kMinFree_bytes ? kSpaceLow : kSpaceEnough;
}

// Low space is said before anything else; SignalBeginDownLoad goes out before the periods are
// checked, so it is sent even when a period check then stops the start.
void CPlaybackDownLoad::OnDownLoad()
{
    if (CheckDiskSpace() == kSpaceLow) {
        CInformationDlg::ShowInformation(tr("Disk space is too low"), this, false);
        return;
    }
    if (!Engine() || m_jobRunning || m_downloader.IsBusy())
        return;
    emit SignalBeginDownLoad();
    ResetProgress();
    if (!CheckPeriods())
        return;
    m_downloader.SetUseIndex(m_useIndex);
    StartNextDownload();
}

// Periods are numbered 1 to 4 as in their boxes, and r.number names the one CheckDownloadPeriods
// reports; only ticked periods are checked, each against the window's files as they are now.
bool CPlaybackDownLoad::CheckPeriods()
{
    QList<DownloadPeriod> ticked;
    for (int k = 0; k < kPeriodCount; ++k)
        if (PeriodBox(k)->isChecked())
            ticked << DownloadPeriod{k + 1, PeriodBegin(k)->dateTime(), PeriodEnd(k)->dateTime()};
    const PeriodCheckResult r = CheckDownloadPeriods(ticked);
    if (r.kind == PeriodCheckResult::EndNotAfterBegin) {
        CInformationDlg::ShowInformation(tr("The segment") + QStringLiteral(" %1 ").arg(r.number) +
                                             tr("the start time should be earlier than end time."),
                                         this, false);
        return false;
    }
    if (r.kind == PeriodCheckResult::Cross) {
        CInformationDlg::ShowInformation(tr("The time cross."), this, false);
        return false;
    }
    // A ticked period that holds nothing to download (a wrong year typed, a gap between two
    // recordings) is said before anything starts, and stays ticked for the operator to mend.
    const Varpen::SingleFileList files = m_source.files ? m_source.files(m_windowIndex) : Varpen::SingleFileList();
    QStringList empty;
    for (const DownloadPeriod& p : ticked)
        if (!PeriodHasFiles(files, ToTime(p.begin), ToTime(p.end)))
            empty << QString::number(p.number);
    if (!empty.isEmpty()) {
        ShowNothingToDownload(empty);
        return false;
    }
    return true;
}

// The numbers are joined into one notice: periods 1 and 3 give the translated "The segment", then
// "1, 3", then "No video found!".
void CPlaybackDownLoad::ShowNothingToDownload(const QStringList& numbers)
{
    CInformationDlg::ShowInformation(tr("The segment") + QLatin1Char(' ') + numbers.join(QStringLiteral(", ")) +
                                         QLatin1Char(' ') + tr("No video found!"),
                                     this, false);
}

// Files come first: with both files and periods ticked, the file job runs and the periods follow
// when its Complete chains on, once every file row has been unticked.
void CPlaybackDownLoad::StartNextDownload()
{
    if (IsHeaderChecked())
        DownloadByFile();
    else if (IsAnyPeriodChecked())
        DownloadByTime();
}

// what is kept so a later StartFailed event can name the job that was accepted.
void CPlaybackDownLoad::StartAccepted(const QString& what)
{
    m_startWhat = what;
    m_jobRunning = true;
    m_pCheckTimer->start();
    // The downloader opens the first recording on its own thread; the row says so meanwhile,
    // and the operator may stop it already.
    if (m_mode == JobMode::ByFile)
        SetStatus(0, tr("Starting"));
    SetBusyState(true);
    OnUpdateDownloadBtnState();
}

// The downloader's last error, when it has one, goes on its own line under the notice.
void CPlaybackDownLoad::StartFailed(const QString& what)
{
    OnUpdateDownloadBtnState();
    QString text = tr("Download could not be started.") + QLatin1Char(' ') + what;
    const QString reason = QString::fromStdString(m_downloader.GetLastError());
    if (!reason.isEmpty())
        text += QStringLiteral("\n") + reason;
    CWarnDlg::ShowWarn(tr("Error"), text, this);
}

// The i-th kept status cell belongs to the i-th file sent, in table order; the events' index
// counts in this list, and a row whose position falls outside the kept file list is left out and
// gets no cell.
void CPlaybackDownLoad::DownloadByFile()
{
    m_mode = JobMode::ByFile;
    m_jobStatusItems.clear();
    Varpen::SingleFileList files;
    for (int r = 0; r < m_pFileModel->rowCount(); ++r) {
        if (!IsRowChecked(r))
            continue;
        // The row names its file by its position in the list the table was filled from.
        const int position = m_pFileModel->item(r, 0)->data(CDataDistributionThread::kPositionRole).toInt();
        if (position < 0 || position >= int(m_tableFiles.size()))
            continue;
        files.push_back(m_tableFiles[size_t(position)]);
        m_jobStatusItems << m_pFileModel->item(r, CDataDistributionThread::kStatusColumn);
    }
    CPlayBackInteraction* engine = Engine();
    if (!engine || files.empty())
        return;
    auto param = std::make_unique<Varpen::CStreamDownloaderParam>(engine->GetChannel().GetNumber());
    m_downloader.SetUseIndex(m_useIndex);
    if (m_downloader.SetTask(param) && m_downloader.StartByFile(files, {}, {})) {
        StartAccepted(tr("(%n file(s))", nullptr, int(files.size())));
        return;
    }
    m_jobStatusItems.clear();
    StartFailed(tr("(%n file(s))", nullptr, int(files.size())));
}

// Stops any job first, then starts only the first ticked period: on Complete that box is unticked
// and StartNextDownload reaches the next, so with periods 2 and 4 ticked, 2 runs, then 4.
void CPlaybackDownLoad::DownloadByTime()
{
    CPlayBackInteraction* engine = Engine();
    if (!engine)
        return;
    OnStopDonload();
    m_mode = JobMode::ByTime;
    m_jobStatusItems.clear();
    m_downloader.SetUseIndex(m_useIndex);
    const Varpen::SingleFileList windowFiles =
        m_source.files ? m_source.files(m_windowIndex) : Varpen::SingleFileList();
    for (int k = 0; k < kPeriodCount; ++k) {
        if (!PeriodBox(k)->isChecked())
            continue;
        const time_t begin = ToTime(PeriodBegin(k)->dateTime());
        const time_t end = ToTime(PeriodEnd(k)->dateTime());
        if (!PeriodHasFiles(windowFiles, begin, end)) {
            // Checked at the start; the window's recordings changed since. Said, not skipped as
            // if done: the chain ends here.
            ShowNothingToDownload({QString::number(k + 1)});
            return;
        }
        auto param = std::make_unique<Varpen::CStreamDownloaderParam>(engine->GetChannel().GetNumber());
        if (m_downloader.SetTask(param) && m_downloader.StartByTime(engine->GetFileList(), begin, end)) {
            StartAccepted(PeriodBox(k)->text());
        } else {
            StartFailed(PeriodBox(k)->text());
        }
        return;
    }
}

// Each period's edits are enabled only when idle and their box is ticked, as the toggled links
// from setupUi keep them.
void CPlaybackDownLoad::SetBusyState(bool busy)
{
    m_ui.m_pFileView->setEnabled(!busy);
    for (int k = 0; k < kPeriodCount; ++k) {
        PeriodBox(k)->setEnabled(!busy);
        PeriodBegin(k)->setEnabled(!busy && PeriodBox(k)->isChecked());
        PeriodEnd(k)->setEnabled(!busy && PeriodBox(k)->isChecked());
    }
    m_ui.m_pStopBtn->setEnabled(busy);
}

void CPlaybackDownLoad::ResetProgress()
{
    for (int k = 0; k < kPeriodCount; ++k)
        PeriodBar(k)->setValue(0);
}

// -1 asks OnProgressPos to read the job's progress from the downloader; the free-space line is
// refreshed on the same tick.
void CPlaybackDownLoad::OnDownLoadCheck()
{
    OnProgressPos(-1);
    CheckDiskSpace();
}

// Only time jobs show progress, and only on the bar of the first ticked period: finished periods
// are unticked, so that is the one running; with 1 and 3 ticked and 1 finished, bar 3 moves.
void CPlaybackDownLoad::OnProgressPos(int pos)
{
    qCDebug(lcPlayback, "===pld=== uPos=%d", pos);
    if (m_mode != JobMode::ByTime)
        return;
    int value = pos;
    if (pos == -1) {
        // The job's progress, from the downloader that runs it.
        if (!m_downloader.IsBusy())
            return;
        value = m_downloader.GetProgress();
    }
    for (int k = 0; k < kPeriodCount; ++k) {
        if (PeriodBox(k)->isChecked()) {
            PeriodBar(k)->setValue(value);
            if (k == 0)
                qCDebug(lcPlayback, "===pld=== iValue=%d", value);
            return;
        }
    }
}

// Positions outside the kept cells are ignored, so an event arriving after the cells were cleared
// changes nothing.
void CPlaybackDownLoad::SetStatus(int position, const QString& text)
{
    if (position >= 0 && position < m_jobStatusItems.size())
        m_jobStatusItems[position]->setText(text);
}

void CPlaybackDownLoad::EndJob()
{
    m_pCheckTimer->stop();
    m_jobRunning = false;
    SetBusyState(false);
    OnUpdateDownloadBtnState();
}

// index counts in the job's kept status cells and is valid only inside them; count is not used.
void CPlaybackDownLoad::OnPlaybackRemoteEvent(int code, int index, int count)
{
    const bool valid = index != -1 && index >= 0 && index < m_jobStatusItems.size();
    switch (Varpen::DownloadEvent(code)) {
    // Download is forced off after the state update, which would enable it while the downloader is
    // not yet busy.
    case Varpen::DownloadEvent::Started:
        SetBusyState(true);
        OnUpdateDownloadBtnState();
        m_ui.m_pDownloadBtn->setEnabled(false);
        break;
    // In file mode an event without a valid index ends the job with no notice; otherwise the last
    // file name is shown.
    case Varpen::DownloadEvent::Stopped:
        EndJob();
        if (m_mode == JobMode::ByFile) {
            if (!valid)
                break;
            SetStatus(index, tr("Manual Stop"));
        }
        // A stopped period keeps the progress its bar had reached.
        CInformationDlg::ShowInformation(m_lastFileName, this, true);
        OnUpdateDownloadBtnState();
        break;
    // The bar is set to 100 before the box is unticked: OnProgressPos writes to the first ticked
    // period, so this order fills the finished period's bar and not the next one's.
    case Varpen::DownloadEvent::Complete:
        EndJob();
        if (m_mode == JobMode::ByTime) {
            OnProgressPos(100);
            for (int k = 0; k < kPeriodCount; ++k) {
                if (PeriodBox(k)->isChecked()) {
                    PeriodBox(k)->setChecked(false);
                    break;
                }
            }
        }
        // When a next job starts, the notice waits for the chain's end; when none starts, as when
        // a period now holds no files, the last file name is shown here.
        if (IsAnythingSelected()) {
            StartNextDownload();
            if (m_jobRunning)
                break;
        }
        if (!m_lastFileName.isEmpty())
            CInformationDlg::ShowInformation(m_lastFileName, this, true);
        OnUpdateDownloadBtnState();
        break;
    case Varpen::DownloadEvent::Failed:
        EndJob();
        CWarnDlg::ShowWarn(tr("Error"), tr("DownLoad Exception."), this);
        if (m_mode == JobMode::ByFile && valid)
            SetStatus(index, tr("Download Exception"));
        OnUpdateDownloadBtnState();
        break;
    // The file now downloading is the event's index plus one: index 0 marks the job's second file.
    case Varpen::DownloadEvent::NextFile:
        if (m_mode == JobMode::ByFile) {
            if (index + 1 < 0 || index + 1 >= m_jobStatusItems.size())
                break;
            SetStatus(index + 1, tr("Downloading"));
        }
        m_ui.m_pDownloadBtn->setEnabled(false);
        break;
    // The finished file's row is unchecked so a chained start does not send it again; the row is
    // found through its status cell, and the unchecking also lowers the size line through
    // itemChanged.
    case Varpen::DownloadEvent::FileClosed:
        if (m_mode != JobMode::ByFile || !valid)
            break;
        SetStatus(index, tr("Download Completed"));
        if (QStandardItem* box = m_pFileModel->item(m_jobStatusItems[index]->row(), 0))
            box->setCheckState(Qt::Unchecked);
        CInformationDlg::ShowInformation(m_lastFileName, this, true);
        break;
    // The cells are dropped after the status is written, so later events of this job change no
    // cell.
    case Varpen::DownloadEvent::StartFailed: {
        // The start was accepted but its first recording gave nothing: said once, with why.
        EndJob();
        const QString reason = QString::fromStdString(m_downloader.GetLastError());
        if (m_mode == JobMode::ByFile && !m_jobStatusItems.isEmpty()) {
            SetStatus(0, tr("Download Exception"));
            m_jobStatusItems[0]->setToolTip(reason);
        }
        m_jobStatusItems.clear();
        StartFailed(m_startWhat);
        break;
    }
    case Varpen::DownloadEvent::DiskFull:
        EndJob();
        CWarnDlg::ShowWarn(tr("Error"), tr("Disk space is not enough. At least 2G disk space is need."), this);
        if (m_mode == JobMode::ByFile && valid)
            SetStatus(index, tr("Download Exception"));
        OnUpdateDownloadBtnState();
        break;
    default:
        break;
    }
    Q_UNUSED(count);
}

// The latest name is kept for the notices that Stopped, Complete and FileClosed show.
void CPlaybackDownLoad::OnGetFiles(QString name)
{
    m_lastFileName = name;
}

// Nothing is marked ended here: the downloader's Stopped event runs EndJob; without an engine
// nothing is stopped.
void CPlaybackDownLoad::OnStopDonload()
{
    if (!Engine())
        return;
    m_downloader.Stop(false);
    m_pCheckTimer->stop();
}

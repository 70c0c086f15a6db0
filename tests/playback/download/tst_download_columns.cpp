// The download dialog's file table as the station paints it (its own font, style and style
// sheet), in English and Chinese, after a download by file on real recordings: every column lies
// within the table's view, each is at least as wide as the table's design gives it (60 pixels
// for the index, 160 for the times and the status: they were narrowed to their texts), and each
// header and cell shows its text whole ("Download Completed" was cut to "Download Comple").
#include "app/gui/OstraApplication.h"
#include "engine/PlayBackInteraction.h"
#include "engine/WorkerReaper.h"
#include "playback/DataDistributionThread.h"
#include "playback/PlaybackDownLoad.h"
#include "tests/engine/download/DownloadFixture.h"
#include "tests/support/CellWidth.h"
#include "tests/support/LanguageRow.h"
#include "widgets/CPushButton.h"
#include "widgets/CTableView.h"
#include "widgets/PromptHook.h"

#include <QHeaderView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <unistd.h>

using namespace Varpen;
using namespace DownloadFixture;

class TestDownloadColumns : public QObject {
    Q_OBJECT

    QTemporaryDir m_scratch;
    SampleSet m_tiny;
    std::unique_ptr<CPlayBackInteraction> m_engine;
    LanguageRow m_language;

private slots:
    void initTestCase_data() { LanguageRow::AddRows(); }

    void initTestCase()
    {
        QVERIFY(m_scratch.isValid());
        QVERIFY2(m_tiny.Load("tiny"), "the tiny sample set is missing");
        m_engine = std::make_unique<CPlayBackInteraction>();
        m_engine->SetChannel(CChannel(m_tiny.FirstChannel(), m_tiny.Group()));
        m_engine->SetUseIndex(true);
        const QList<QJsonObject> files = m_tiny.Files(m_tiny.FirstChannel());
        SingleFileList found;
        m_engine->SearchFiles(found, m_tiny.root.toStdString(), files.first().value("start").toInteger() - 60,
                              files.last().value("end").toInteger() + 60, 0);
        QCOMPARE(int(m_engine->GetFileList().size()), 3);
    }

    void init()
    {
        QVERIFY(m_language.Install());
    }

    void cleanup()
    {
        CWorkerReaper::Instance().JoinAll();
        Sys_SetFreeSpaceFunction(nullptr);
        m_language.Remove();
    }

    void statusAndTimesShownWhole()
    {
        static int testNo = 0;
        QVERIFY(!UseNewDownloadFolder(m_scratch, ++testNo, &FakeFreeSpace).isEmpty());
        CPromptHook::SetAnswerer(
            [](const CPrompt& p) { return p.className == QLatin1String("CProgress") ? CPromptHook::kRunModal : 1; });
        CDownloadWindowSource source;
        source.engine = [this](int) { return m_engine.get(); };
        source.files = [this](int) { return m_engine->GetFileList(); };
        CPlaybackDownLoad dialog(source, 0, nullptr);
        dialog.SetTitle(QStringLiteral(" Window01:NVR_1 channel1"));
        dialog.FillFileList();
        dialog.show();
        dialog.SetDownloadFlag(true);  // a local folder: the files are read through their index
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        CStandardItemModel* model = dialog.FileModel();
        for (int row = 0; row < model->rowCount(); ++row)
            model->item(row, 0)->setCheckState(Qt::Checked);
        QTest::mouseClick(dialog.Form().m_pDownloadBtn, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.IsJobRunning(), 60000);
        CPromptHook::SetAnswerer({});
        const QString completed = QCoreApplication::translate("CPlaybackDownLoad", "Download Completed");
        QVERIFY2(model->item(0, CDataDistributionThread::kStatusColumn)->text() == completed,
                 qPrintable(model->item(0, CDataDistributionThread::kStatusColumn)->toolTip()));

        CTableView* view = dialog.Form().m_pFileView;
        QHeaderView* header = view->header();
        const int shown = view->viewport()->width();
        // The view lies whole in the dialog.
        const QRect inDialog(view->mapTo(&dialog, QPoint(0, 0)), view->size());
        QVERIFY2(dialog.rect().contains(inDialog),
                 qPrintable(QStringLiteral("the table ends at %1 of %2").arg(inDialog.right()).arg(dialog.width())));
        const QList<int> given_px{60, 160, 160, 0, 160};  // the size column keeps its default
        for (int column = 0; column < model->columnCount(); ++column) {
            const QString name = model->headerData(column, Qt::Horizontal).toString();
            QVERIFY2(header->sectionSize(column) >= given_px[column],
                     qPrintable(QStringLiteral("%1 is %2 wide").arg(name).arg(header->sectionSize(column))));
            const int right = header->sectionViewportPosition(column) + header->sectionSize(column);
            QVERIFY2(right <= shown, qPrintable(QStringLiteral("%1 ends at %2 of %3").arg(name).arg(right).arg(shown)));
            QVERIFY2(header->sectionSizeHint(column) <= header->sectionSize(column) || column == 0,
                     qPrintable(QStringLiteral("header %1: %2 of %3")
                                    .arg(name)
                                    .arg(header->sectionSizeHint(column))
                                    .arg(header->sectionSize(column))));
            const QString cut = FirstCutCell(*view, column);
            QVERIFY2(cut.isEmpty(), qPrintable(name + QLatin1Char(' ') + cut));
        }
    }
};

int main(int argc, char** argv)
{
    QTemporaryDir config;
    qputenv("VARPEN_CONFIG_DIR", QFile::encodeName(config.path() + QLatin1Char('/')));
    COstraApplication app(argc, argv, QStringLiteral("VarpenDownloadColumns-%1").arg(::getpid()));
    TestDownloadColumns test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_download_columns.moc"

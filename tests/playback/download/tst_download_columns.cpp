// The download dialog's file table as the station paints it (its own font, style and style
// sheet), in English and Chinese, after a download by file on real recordings: every column lies
// within the table's view, and each header and cell shows its text whole ("Download Completed"
// was cut to "Download Comple").
#include "app/gui/OstraApplication.h"
#include "engine/PlayBackInteraction.h"
#include "engine/WorkerReaper.h"
#include "playback/DataDistributionThread.h"
#include "playback/PlaybackDownLoad.h"
#include "tests/engine/download/DownloadFixture.h"
#include "tests/support/CellWidth.h"
#include "widgets/CPushButton.h"
#include "widgets/CTableView.h"
#include "widgets/PromptHook.h"

#include <QHeaderView>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include <memory>

#include <unistd.h>

using namespace Varpen;
using namespace DownloadFixture;

class TestDownloadColumns : public QObject {
    Q_OBJECT

    QTemporaryDir m_scratch;
    SampleSet m_tiny;
    std::unique_ptr<CPlayBackInteraction> m_engine;
    std::unique_ptr<QTranslator> m_translator;

private slots:
    void initTestCase_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << QStringLiteral("en");
        QTest::newRow("Chinese") << QStringLiteral("zh");
    }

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
        QFETCH_GLOBAL(QString, language);
        if (language == QLatin1String("zh")) {
            m_translator = std::make_unique<QTranslator>();
            QVERIFY(m_translator->load(BuildDir() + QStringLiteral("/bin/translations/varpen_zh.qm")));
            QCoreApplication::installTranslator(m_translator.get());
        }
    }

    void cleanup()
    {
        CWorkerReaper::Instance().JoinAll();
        Sys_SetFreeSpaceFunction(nullptr);
        if (m_translator)
            QCoreApplication::removeTranslator(m_translator.get());
        m_translator.reset();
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
        for (int column = 0; column < model->columnCount(); ++column) {
            const QString name = model->headerData(column, Qt::Horizontal).toString();
            const int right = header->sectionViewportPosition(column) + header->sectionSize(column);
            QVERIFY2(right <= shown, qPrintable(QStringLiteral("%1 ends at %2 of %3").arg(name).arg(right).arg(shown)));
            QVERIFY2(header->sectionSizeHint(column) <= header->sectionSize(column) || column == 0,
                     qPrintable(QStringLiteral("header %1: %2 of %3")
                                    .arg(name)
                                    .arg(header->sectionSizeHint(column))
                                    .arg(header->sectionSize(column))));
            for (int row = 0; row < model->rowCount(); ++row) {
                const QModelIndex index = model->index(row, column);
                const int needed = CellWidth(*view, index);
                QVERIFY2(needed <= view->columnWidth(column), qPrintable(QStringLiteral("%1 \"%2\": %3 of %4")
                                                                             .arg(name, index.data().toString())
                                                                             .arg(needed)
                                                                             .arg(view->columnWidth(column))));
            }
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

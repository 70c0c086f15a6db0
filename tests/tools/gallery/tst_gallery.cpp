// Runs varpen-gallery --shots in both languages: every widget it knows is pictured, and no
// picture is a blank area. The shots of recording times are the same pictures in every zone.
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestGallery : public QObject {
    Q_OBJECT

private slots:
    void shotsInBothLanguages_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::newRow("English") << QStringLiteral("en");
        QTest::newRow("Chinese") << QStringLiteral("zh");
    }

    void shotsInBothLanguages()
    {
        QFETCH(QString, lang);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QProcess gallery;
        gallery.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        gallery.start(qEnvironmentVariable("VARPEN_BUILD_DIR") + QStringLiteral("/bin/varpen-gallery"),
                      {QStringLiteral("--lang"), lang, QStringLiteral("--shots"), dir.path()});
        QVERIFY(gallery.waitForFinished(240000));
        QCOMPARE(gallery.exitStatus(), QProcess::NormalExit);
        QCOMPARE(gallery.exitCode(), 0);

        const QStringList printed =
            QString::fromLocal8Bit(gallery.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const QStringList files = QDir(dir.path()).entryList({QStringLiteral("*.png")}, QDir::Files);
        QVERIFY(!files.isEmpty());
        QCOMPARE(printed.size(), files.size());
        for (const QString& name : files) {
            const QImage image(dir.filePath(name));
            QVERIFY2(!image.isNull(), qPrintable(name));
            QVERIFY2(image.width() > 8 && image.height() > 8, qPrintable(name));
            // A picture of one colour is a widget that drew nothing.
            const QRgb first = image.pixel(0, 0);
            bool varied = false;
            for (int y = 0; y < image.height() && !varied; y += 2)
                for (int x = 0; x < image.width() && !varied; x += 2)
                    varied = image.pixel(x, y) != first;
            QVERIFY2(varied, qPrintable(name + QStringLiteral(" is blank")));
        }
    }

    // Times of recordings are the recorder's clock: the time line's bars and the time a click on
    // one reports, the download dialog's table of recordings, read the same in UTC, in Shanghai (8
    // hours ahead, no summer time) and in Santiago (4 hours behind, 3 in its summer).
    void recordingTimesReadTheSameInEveryZone()
    {
        const QStringList shots{QStringLiteral("CMultiTimeSlider-Clicked"), QStringLiteral("CTagTimeSlider"),
                                QStringLiteral("CPlaybackDownLoad")};
        const QStringList zones{QStringLiteral("UTC"), QStringLiteral("Asia/Shanghai"),
                                QStringLiteral("America/Santiago")};
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        for (const QString& zone : zones) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("TZ"), zone);
            QProcess gallery;
            gallery.setProcessEnvironment(env);
            gallery.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            gallery.start(qEnvironmentVariable("VARPEN_BUILD_DIR") + QStringLiteral("/bin/varpen-gallery"),
                          QStringList{QStringLiteral("--shots"), dir.filePath(zone)} + shots);
            QVERIFY(gallery.waitForFinished(120000));
            QCOMPARE(gallery.exitStatus(), QProcess::NormalExit);
            QCOMPARE(gallery.exitCode(), 0);
        }
        for (const QString& shot : shots) {
            const QString file = shot + QStringLiteral(".png");
            const QImage utc(dir.filePath(zones.first() + QLatin1Char('/') + file));
            QVERIFY2(!utc.isNull(), qPrintable(file));
            for (const QString& zone : zones.mid(1)) {
                const QImage other(dir.filePath(zone + QLatin1Char('/') + file));
                QVERIFY2(other == utc,
                         qPrintable(shot + QStringLiteral(" in ") + zone + QStringLiteral(" differs from UTC")));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestGallery)
#include "tst_gallery.moc"

// Tests that run once in English and once in Chinese: a global data row per language, and the
// row's translation installed for each test function (init) and taken away after it (cleanup).
#pragma once

#include <QCoreApplication>
#include <QString>
#include <QTest>
#include <QTranslator>

#include <memory>

class LanguageRow {
public:
    // In initTestCase_data(): the rows "English" and "Chinese" of the column "language".
    static void AddRows()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << QStringLiteral("en");
        QTest::newRow("Chinese") << QStringLiteral("zh");
    }

    ~LanguageRow() { Remove(); }

    // In init(): the Chinese row's translation from the build's translations; false when it
    // cannot be loaded.
    bool Install()
    {
        QFETCH_GLOBAL(QString, language);
        if (language != QLatin1String("zh"))
            return true;
        m_translator = std::make_unique<QTranslator>();
        if (!m_translator->load(qEnvironmentVariable("VARPEN_BUILD_DIR") +
                                QStringLiteral("/bin/translations/varpen_zh.qm")))
            return false;
        QCoreApplication::installTranslator(m_translator.get());
        return true;
    }

    // In cleanup().
    void Remove()
    {
        if (m_translator)
            QCoreApplication::removeTranslator(m_translator.get());
        m_translator.reset();
    }

private:
    std::unique_ptr<QTranslator> m_translator;
};

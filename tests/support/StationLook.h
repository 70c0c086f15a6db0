// The station's style and style sheet for as long as the object lives, for tests of how a widget
// looks under them; the application's own style and no sheet again after.
#pragma once

#include "app/gui/OstraStyle.h"

#include <QApplication>
#include <QFile>
#include <QStyle>

class StationLook {
public:
    StationLook() : m_previousStyle(QApplication::style()->name())
    {
        QApplication::setStyle(new COstraStyle);
        QFile sheet(QStringLiteral(":/qss/Varpen.qss"));
        m_sheetLoaded = sheet.open(QIODevice::ReadOnly);
        if (m_sheetLoaded)
            qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));
    }
    ~StationLook()
    {
        qApp->setStyleSheet(QString());
        QApplication::setStyle(m_previousStyle);
    }
    StationLook(const StationLook&) = delete;
    StationLook& operator=(const StationLook&) = delete;

    // The style sheet was found among the program's resources and applied.
    bool SheetLoaded() const { return m_sheetLoaded; }

private:
    QString m_previousStyle;
    bool m_sheetLoaded = false;
};

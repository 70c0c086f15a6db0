/*
 * Shared helpers for the inspect commands. Fail and Print keep the output rule: one message line
 * on stderr with exit code 1, and path bytes on stdout. ParseTime and FormatTime convert between
 * "yyyy-MM-dd hh:mm:ss" and time_t on the recorder's clock. TakeOption, ParseInt and ParseMonth
 * split up the arguments.
 */
#include "tools/varpen-inspect/Inspect.h"

#include "engine/LocalIndex.h"
#include "platform/rtk/WallClock.h"

#include <QRegularExpression>

#include <cstdlib>

#include <cstdio>

namespace Inspect {

int Fail(const QString& message)
{
    QString line = message;
    // Newlines become spaces so each message stays on one line, and the 1 returned is the exit
    // code.
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    std::fprintf(stderr, "varpen-inspect: %s\n", Varpen::PathToBytes(line).c_str());
    return 1;
}

void Print(const QString& line)
{
    const QByteArray bytes = QByteArray::fromStdString(Varpen::PathToBytes(line));  // paths as their bytes
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout);
    std::fputc('\n', stdout);
}

std::optional<time_t> ParseTime(const QString& text)
{
    // Only the exact form passes: "2024-01-30 10:00:00" does, and a time without its seconds field
    // does not.
    static const QRegularExpression form(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2}) (\\d{2}):(\\d{2}):(\\d{2})$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch()) {
        return std::nullopt;
    }
    const rtk::LocalFields f{m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                             m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt()};
    // The regex takes any two digits, so month 13 or 2024-02-30 is refused here.
    if (!QDate(f.year, f.month, f.day).isValid() || !QTime(f.hour, f.minute, f.second).isValid()) {
        return std::nullopt;
    }
    // The recorder's clock, as the station counts it: the same on every machine.
    const std::int64_t t = rtk::WallToTime(f);
    if (t < 0) {
        return std::nullopt;
    }
    return time_t(t);
}

QString FormatTime(time_t t)
{
    rtk::LocalFields f;
    if (!rtk::TimeToWall(t, &f))
        return QString();
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", f.year, f.month, f.day, f.hour, f.minute, f.second);
}

std::optional<QDate> ParseMonth(const QString& text)
{
    const QDate d = QDate::fromString(text + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
    // Only YYYY-MM is accepted: "2024-01" gives 2024-01-01, and "2024-1" fails.
    if (!d.isValid() || text.size() != 7) {
        return std::nullopt;
    }
    return d;
}

std::optional<int> ParseInt(const QString& text)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

std::optional<QString> TakeOption(QStringList& args, const QString& name, bool& ok)
{
    ok = true;
    // Only the first occurrence is taken, and it is removed with its value: {"src", "--month",
    // "2024-01"} yields "2024-01" and leaves {"src"}.
    const int at = args.indexOf(name);
    if (at < 0) {
        return std::nullopt;
    }
    if (at + 1 >= args.size()) {
        ok = false;
        return std::nullopt;
    }
    const QString value = args.at(at + 1);
    args.remove(at, 2);
    return value;
}

bool IsLocalSource(const QString& source)
{
    return Varpen::IsLocalRecordingFolder(Varpen::PathToBytes(source));
}

}  // namespace Inspect

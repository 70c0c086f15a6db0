// varpen-viewer: plays one channel in a window so that a person can try the engine.
//   varpen-viewer SOURCE GROUP NUMBER FROM TO [--at TIME] [--type T]
//                 [--screenshot PNG [--picture PNG] --after S]
// SOURCE is a recorder disk (image file or device) or a local recording folder; GROUP is the
// channel group of a local folder (ignored on a disk); NUMBER the 0-based channel. Times are on the
// recorder's clock, as the station shows them whatever the machine's zone: "yyyy-MM-dd hh:mm:ss",
// "yyyy-MM-ddThh:mm:ss", "yyyyMMddhhmmss" or the seconds of that clock since 1970; --at also takes
// "hh:mm:ss" alone, on FROM's day. The status line under the picture shows the same clock.
// --screenshot pauses after S seconds, once a picture is shown, and when the window has come to
// rest saves it (--picture that picture, at its own size), prints the status line it shows on the
// standard output and quits: a check without a person, the line and the picture of one moment.
//
// Keys: Space pause/resume, + / - speed, N normal speed, . / , one frame forward / back,
// S snapshot, C clip on/off, M sound on/off, Z whole picture, Q quit; drag a rectangle to zoom.
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QPainter>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <ctime>

#include "app/WallClock.h"
#include "engine/LocalIndex.h"
#include "engine/PlayBackInteraction.h"
#include "platform/vrend/VideoSurface.h"

namespace {

// A time of the recorder's clock, read by its fields alone (no zone of this machine moves it); -1
// when the text is none of the forms above. A time of day alone ("hh:mm:ss") is taken on `day`
// (-1 without a day).
time_t ParseTime(const QString& text, const QDate& day = QDate())
{
    static const QRegularExpression forms[] = {
        QRegularExpression(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})[ T](\\d{2}):(\\d{2}):(\\d{2})$")),
        QRegularExpression(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})(\\d{2})(\\d{2})(\\d{2})$"))};
    static const QRegularExpression timeOfDay(QStringLiteral("^(\\d{2}):(\\d{2}):(\\d{2})$"));
    const auto field = [](const QRegularExpressionMatch& m, int i) { return m.captured(i).toInt(); };
    QDate date;
    QTime time;
    for (const QRegularExpression& form : forms) {
        if (const QRegularExpressionMatch m = form.match(text); m.hasMatch()) {
            date = QDate(field(m, 1), field(m, 2), field(m, 3));
            time = QTime(field(m, 4), field(m, 5), field(m, 6));
        }
    }
    if (const QRegularExpressionMatch m = timeOfDay.match(text); m.hasMatch()) {
        date = day;
        time = QTime(field(m, 1), field(m, 2), field(m, 3));
    }
    bool isNumber = false;
    const qlonglong seconds = text.toLongLong(&isNumber);
    if (!date.isValid() && isNumber)  // "yyyyMMddhhmmss" is a number too: the fields go first
        return seconds < 0 ? -1 : static_cast<time_t>(seconds);
    return static_cast<time_t>(WallSeconds(date, time));
}

QString TimeText(time_t t)
{
    const QDateTime shown = WallDateTime(qint64(t));
    return shown.isValid() ? shown.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) : QStringLiteral("--");
}

// The play window: the surface, a status line, and the zoom rectangle being dragged.
class ViewerWindow : public QWidget {
public:
    ViewerWindow(CPlayBackInteraction& engine, time_t startAt) : m_engine(engine), m_startAt(startAt)
    {
        setWindowTitle(QStringLiteral("varpen-viewer"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_surface = new VideoSurface(this);
        m_surface->setMinimumSize(640, 360);
        m_surface->installEventFilter(this);
        m_status = new QLabel(this);
        layout->addWidget(m_surface, 1);
        layout->addWidget(m_status);
        resize(800, 480);
        m_engine.SetDrawCallback(&ViewerWindow::DrawZoom, this);
        connect(&m_poll, &QTimer::timeout, this, [this] { UpdateStatus(); });
        m_poll.start(300);
    }

    // What the status line shows now.
    QString StatusText()
    {
        UpdateStatus();
        return m_status->text();
    }
    // The picture shown, at its own size (null before the first).
    QImage Picture() const { return m_surface->currentImage(); }
    // How many pictures the window has received.
    std::uint64_t PicturesReceived() const { return m_surface->framesReceived(); }

    bool Start()
    {
        const bool ok = m_engine.StartPlayback(m_surface->surfaceId(), m_startAt);
        UpdateStatus();
        return ok;
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        switch (event->key()) {
        case Qt::Key_Space:
            m_engine.Pause(!m_engine.IsPaused());
            break;
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            m_engine.SetSpeed(std::min(3, m_engine.GetSpeed() + 1));
            break;
        case Qt::Key_Minus:
            m_engine.SetSpeed(std::max(-3, m_engine.GetSpeed() - 1));
            break;
        case Qt::Key_N:
            m_engine.NormalSpeed();
            break;
        case Qt::Key_Period:
            m_engine.StepForward();
            break;
        case Qt::Key_Comma:
            m_engine.StepBackward();
            break;
        case Qt::Key_S:
            // Carried out on the engine's output worker; the status line says the outcome.
            m_message = m_engine.Snapshot() ? QStringLiteral("snapshot...") : QStringLiteral("Snapshot failed.");
            break;
        case Qt::Key_C:
            if (m_engine.IsClipping()) {
                m_engine.StopClip();
                m_message = QStringLiteral("clip...");
            } else {
                m_engine.StartClip();
                m_message = QStringLiteral("clip starting...");
            }
            break;
        case Qt::Key_M:
            if (m_engine.IsVoiceOpen())
                m_engine.CloseSound();
            else
                m_engine.OpenSound();
            break;
        case Qt::Key_Z:
            m_engine.SetDisplayRegion(0, 0, 0, 0);
            break;
        case Qt::Key_Q:
        case Qt::Key_Escape:
            close();
            break;
        default:
            QWidget::keyPressEvent(event);
            return;
        }
        UpdateStatus();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_surface)
            return false;
        if (event->type() == QEvent::MouseButtonPress) {
            m_dragFrom = m_dragTo = static_cast<QMouseEvent*>(event)->position().toPoint();
            m_dragging = true;
        } else if (event->type() == QEvent::MouseMove && m_dragging) {
            m_dragTo = static_cast<QMouseEvent*>(event)->position().toPoint();
            m_surface->update();
        } else if (event->type() == QEvent::MouseButtonRelease && m_dragging) {
            m_dragging = false;
            const QRect r = QRect(m_dragFrom, m_dragTo).normalized();
            const double w = m_surface->width(), h = m_surface->height();
            if (r.width() > 4 && r.height() > 4)
                m_engine.SetDisplayRegion(float(r.left() / w), float(r.top() / h), float(r.right() / w),
                                          float(r.bottom() / h));
            m_surface->update();
        }
        return false;
    }

private:
    // Called by the surface after each painted frame, on the GUI thread.
    static void DrawZoom(int, QPainter* painter, void* user)
    {
        auto* self = static_cast<ViewerWindow*>(user);
        if (!self->m_dragging || !painter)
            return;
        painter->setPen(QPen(Qt::yellow, 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(QRect(self->m_dragFrom, self->m_dragTo).normalized());
    }

    void UpdateStatus()
    {
        for (const Varpen::OutputResult& r : m_engine.TakeOutputResults()) {
            const QString path = QString::fromLocal8Bit(r.path.c_str());
            if (r.kind == Varpen::OutputResult::Snapshot)
                m_message = r.ok ? QStringLiteral("snapshot %1").arg(path) : QStringLiteral("Snapshot failed.");
            else if (r.kind == Varpen::OutputResult::ClipStarted)
                m_message = r.ok ? QStringLiteral("clipping") : QStringLiteral("Clip failed.");
            else
                m_message = r.ok ? QStringLiteral("clip %1").arg(path) : QStringLiteral("Clip failed.");
        }
        QString state = m_engine.IsPlaying()
                            ? (m_engine.IsPaused() ? QStringLiteral("paused") : QStringLiteral("playing"))
                            : QStringLiteral("stopped");
        if (m_engine.IsStepping())
            state = QStringLiteral("stepping");
        if (m_engine.IsEndOfList())
            state = QStringLiteral("end of recordings");
        if (m_engine.GetPlayError() != 0)
            state = QStringLiteral("error %1").arg(m_engine.GetPlayError());
        m_status->setText(QStringLiteral("%1  %2  speed %3  %4%5  %6")
                              .arg(TimeText(m_engine.GetCurrentTime()), state)
                              .arg(m_engine.GetSpeed())
                              .arg(m_engine.IsVoiceOpen() ? QStringLiteral("sound") : QStringLiteral("mute"),
                                   m_engine.IsClipping() ? QStringLiteral("  clipping") : QString(), m_message));
    }

    CPlayBackInteraction& m_engine;
    time_t m_startAt;
    VideoSurface* m_surface = nullptr;
    QLabel* m_status = nullptr;
    QTimer m_poll;
    QString m_message;
    bool m_dragging = false;
    QPoint m_dragFrom;
    QPoint m_dragTo;
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QStringList args = app.arguments();
    args.removeFirst();
    QTextStream err(stderr);
    QString atText;
    int type = 0;
    QString screenshot;
    QString picture;
    int after_s = 3;
    QStringList positional;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--at") && i + 1 < args.size())
            atText = args[++i];
        else if (args[i] == QLatin1String("--type") && i + 1 < args.size())
            type = args[++i].toInt();
        else if (args[i] == QLatin1String("--screenshot") && i + 1 < args.size())
            screenshot = args[++i];
        else if (args[i] == QLatin1String("--picture") && i + 1 < args.size())
            picture = args[++i];
        else if (args[i] == QLatin1String("--after") && i + 1 < args.size())
            after_s = args[++i].toInt();
        else
            positional << args[i];
    }
    if (positional.size() != 5) {
        err << "usage: varpen-viewer SOURCE GROUP NUMBER FROM TO [--at TIME] [--type T] [--screenshot PNG [--picture "
               "PNG] --after S]\n"
               "times on the recorder's clock: yyyy-MM-dd hh:mm:ss (--at also hh:mm:ss, on FROM's day)\n";
        return 2;
    }
    const QString source = positional[0];
    const time_t from = ParseTime(positional[3]);
    const time_t to = ParseTime(positional[4]);
    // --at given and not read is refused: playing from the first recording instead would look
    // like the time asked for.
    const time_t at = atText.isEmpty() ? -1 : ParseTime(atText, WallDateTime(qint64(from)).date());
    if (from < 0 || to < 0 || (!atText.isEmpty() && at < 0)) {
        err << "varpen-viewer: bad time\n";
        return 2;
    }
    const bool local = Varpen::IsLocalRecordingFolder(source.toStdString());

    CPlayBackInteraction engine;
    engine.SetChannel(Varpen::CChannel(positional[2].toInt(), positional[1]));
    engine.SetUseIndex(local);
    Varpen::SingleFileList files;
    if (!engine.SearchFiles(files, source.toLocal8Bit().toStdString(), from, to, type) || files.empty()) {
        err << "varpen-viewer: no recordings found\n";
        return 1;
    }
    ViewerWindow window(engine, at >= 0 ? at : files.front()->GetStartTime());
    window.show();
    if (!window.Start())
        err << "varpen-viewer: playback did not start (error " << engine.GetPlayError() << ")\n";
    // For a check without a person: save the window after a while and quit.
    // Paused after S seconds, or later, when the first picture comes (a busy machine), within
    // kShotWait_ms more. The status line and the picture are read once the window is at rest
    // (paused, and no picture or time came over kStillLooks looks 100 ms apart): read while playing
    // they are two moments, which a busy machine sets seconds apart.
    constexpr int kShotWait_ms = 30000;
    constexpr int kStillLooks = 3;
    QTimer shot;
    QElapsedTimer waited;
    bool pausing = false;
    int stillLooks = 0;
    std::uint64_t lastPictures = 0;
    std::int64_t lastTime_ms = -1;
    if (!screenshot.isEmpty()) {
        QObject::connect(&shot, &QTimer::timeout, &window, [&] {
            if (waited.elapsed() < kShotWait_ms) {
                if (window.Picture().isNull()) {
                    shot.start(100);
                    return;
                }
                if (!pausing && engine.IsPlaying() && !engine.IsPaused())
                    engine.Pause(true);
                pausing = true;
                const std::uint64_t pictures = window.PicturesReceived();
                const std::int64_t time_ms = engine.GetCurrentTimeMs();
                const bool still = (!engine.IsPlaying() || engine.IsPaused()) && pictures == lastPictures &&
                                   time_ms == lastTime_ms;
                stillLooks = still ? stillLooks + 1 : 0;
                lastPictures = pictures;
                lastTime_ms = time_ms;
                if (stillLooks < kStillLooks) {
                    shot.start(100);
                    return;
                }
            }
            const QString status = window.StatusText();
            window.grab().save(screenshot);
            if (!picture.isEmpty())
                window.Picture().save(picture);
            QTextStream(stdout) << status << '\n';
            app.quit();
        });
        shot.setSingleShot(true);
        shot.start(after_s * 1000);
        waited.start();
    }
    return app.exec();
}

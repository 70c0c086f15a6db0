#include "platform/vrend/VideoSurface.h"

#include <QMetaObject>
#include <QPainter>
#include <QPointer>

#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace vrend::surfaces_detail {

// Runs the rounds of repaints on the GUI thread. Made by the first surface, it lives as long as
// the registry; rounds are posted to it by the slot's name (PostRepaintRound).
class RepaintRounds : public QObject {
    Q_OBJECT
public slots:
    void run();
};

}  // namespace vrend::surfaces_detail

namespace {

using vrend::surfaces_detail::RepaintRounds;

struct Entry {
    QPointer<VideoSurface> surface;
    QImage image;
    QSize pixel_size;
    int port = -1;
    VRendDrawFn draw = nullptr;
    void* user = nullptr;
    std::uint64_t frames = 0;
    bool repaint = false;  // to be repainted at the next round of repaints
};

struct Registry {
    std::mutex mutex;
    std::map<std::uint32_t, Entry> entries;
    std::uint32_t next_id = 1;
    // Made by the first surface, on the GUI thread; it lives as long as the registry. The round
    // of repaints runs on its thread.
    RepaintRounds* gui = nullptr;
    bool round_posted = false;  // a round of repaints is on its way to the GUI thread
};

Registry& registry()
{
    static Registry* r = new Registry;  // outlives every surface and every port thread
    return *r;
}

// On the GUI thread: every surface asked for since the last round repaints (a surface is only
// destroyed on that thread, so those alive now stay alive until the round returns).
void RepaintRound()
{
    std::vector<QPointer<VideoSurface>> surfaces;
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        r.round_posted = false;
        for (auto& [id, e] : r.entries)
            if (std::exchange(e.repaint, false) && e.surface)
                surfaces.push_back(e.surface);
    }
    for (const QPointer<VideoSurface>& s : surfaces)
        if (s)
            s->update();
}

// Marks the entry's surface for repainting, under the registry lock; true when the caller must
// post a round of repaints (after it let the lock go). The post wakes the GUI thread: made under
// the lock, the GUI thread ran at once and waited for the lock in its paint, while the port
// thread that held it waited for a processor, for tens of milliseconds on a busy machine. One
// round serves every surface asked for before it runs.
bool AskRepaintLocked(Registry& r, Entry& e)
{
    e.repaint = true;
    return r.gui && !std::exchange(r.round_posted, true);
}

// The call is posted to an object that lives as long as the registry, without the lock. It is
// posted by the slot's name and carries no data of ours (a functor would be an object of ours made
// here and read there), so nothing crosses to the GUI thread inside Qt's event queue, whose order
// the thread sanitizer cannot see.
void PostRepaintRound(RepaintRounds* gui)
{
    QMetaObject::invokeMethod(gui, "run", Qt::QueuedConnection);
}

QSize pixelSizeOf(const QWidget* w)
{
    const qreal ratio = w->devicePixelRatioF();
    return QSize(qRound(w->width() * ratio), qRound(w->height() * ratio));
}

}  // namespace

VideoSurface::VideoSurface(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    if (!r.gui)
        r.gui = new RepaintRounds;  // on this, the GUI thread; never deleted (as the registry)
    id_ = r.next_id++;
    if (r.next_id == 0)
        r.next_id = 1;
    Entry& e = r.entries[id_];
    e.surface = this;
    e.pixel_size = pixelSizeOf(this);
}

VideoSurface::~VideoSurface()
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.entries.erase(id_);
}

QImage VideoSurface::currentImage() const
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.entries.find(id_);
    return it == r.entries.end() ? QImage() : it->second.image;
}

std::uint64_t VideoSurface::framesReceived() const
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.entries.find(id_);
    return it == r.entries.end() ? 0 : it->second.frames;
}

void VideoSurface::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.entries.find(id_);
    if (it != r.entries.end())
        it->second.pixel_size = pixelSizeOf(this);
}

void VideoSurface::paintEvent(QPaintEvent*)
{
    QImage image;
    int port = -1;
    VRendDrawFn draw = nullptr;
    void* user = nullptr;
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        auto it = r.entries.find(id_);
        if (it != r.entries.end()) {
            image = it->second.image;  // shared, no pixel copy
            port = it->second.port;
            draw = it->second.draw;
            user = it->second.user;
        }
    }
    QPainter painter(this);
    if (image.isNull()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    painter.drawImage(rect(), image);
    if (draw)
        draw(port, &painter, user);
}

namespace vrend::surfaces {

QSize PixelSize(std::uint32_t id)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.entries.find(id);
    return it == r.entries.end() ? QSize() : it->second.pixel_size;
}

bool Publish(std::uint32_t id, const QImage& image, int port, VRendDrawFn draw, void* user)
{
    Registry& r = registry();
    QImage replaced;  // let go after the lock: the last reference gives its pixels back
    bool post = false;
    {
        std::lock_guard lock(r.mutex);
        auto it = r.entries.find(id);
        if (it == r.entries.end() || !it->second.surface)
            return false;
        Entry& e = it->second;
        replaced = std::exchange(e.image, image);
        e.port = port;
        e.draw = draw;
        e.user = user;
        ++e.frames;
        post = AskRepaintLocked(r, e);
    }
    if (post)
        PostRepaintRound(r.gui);
    return true;
}

void Clear(std::uint32_t id, int port)
{
    Registry& r = registry();
    QImage replaced;
    bool post = false;
    {
        std::lock_guard lock(r.mutex);
        auto it = r.entries.find(id);
        if (it == r.entries.end() || !it->second.surface || it->second.port != port)
            return;
        replaced = std::exchange(it->second.image, QImage());
        post = AskRepaintLocked(r, it->second);
    }
    if (post)
        PostRepaintRound(r.gui);
}

bool Exists(std::uint32_t id)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.entries.find(id);
    return it != r.entries.end() && it->second.surface;
}

}  // namespace vrend::surfaces

void vrend::surfaces_detail::RepaintRounds::run()
{
    RepaintRound();
}

#include "VideoSurface.moc"

#include "widgets/ElideToFit.h"

namespace {

// `text` with `kept` of its characters: a third of them from its start, an ellipsis, the rest
// from its end.
QString KeepEnds(const QString& text, int kept)
{
    int head = kept / 3;
    int tail = kept - head;
    // Never half of a character written as two code units.
    if (head > 0 && text.at(head - 1).isHighSurrogate())
        --head;
    if (tail > 0 && text.at(text.size() - tail).isLowSurrogate())
        --tail;
    return text.left(head) + QChar(0x2026) + text.right(tail);
}

}  // namespace

QString ElideMiddleToFit(const QString& text, int room, const std::function<int(const QString&)>& sizeOf)
{
    if (sizeOf(text) <= room)
        return text;
    // The most characters kept that still fit: the size grows with them.
    int fits = -1;
    int low = 0;
    int high = int(text.size()) - 1;
    while (low <= high) {
        const int kept = (low + high) / 2;
        if (sizeOf(KeepEnds(text, kept)) <= room) {
            fits = kept;
            low = kept + 1;
        } else {
            high = kept - 1;
        }
    }
    return fits < 0 ? QString() : KeepEnds(text, fits);
}

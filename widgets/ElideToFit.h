// Texts shortened to a room measured by the caller (a wrapped text's height, a line's width).
#pragma once

#include <QString>

#include <functional>

// `text` whole when `sizeOf(text)` is at most `room`; else `text` with its middle left out and an
// ellipsis in its place, keeping as much of it as fits, a third from its start and the rest from
// its end (a path's file name); empty when not even the ellipsis fits. `sizeOf` must not shrink when the text grows.
QString ElideMiddleToFit(const QString& text, int room, const std::function<int(const QString&)>& sizeOf);

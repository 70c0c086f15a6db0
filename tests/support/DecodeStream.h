// Decodes a stream held in memory (a clip's header and blocks) as a player that opens it as a
// file does: every picture, in the order shown, through the sample maker's decoder.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <functional>

#include "tools/varpen-sample/SampleGen.h"

// `header` (the 40 bytes before the stream) and the MPEG-TS `body` after it; a report that did not
// open when the file cannot be written.
inline SampleGen::DecodeReport DecodeStream(const QByteArray& header, const QByteArray& body,
                                            const std::function<void(const QImage&)>& picture,
                                            SampleGen::PictureForm form = SampleGen::PictureForm::Colour)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("stream.mp4"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(header + body) != header.size() + body.size())
        return {};
    f.close();
    return SampleGen::DecodePictures(path, header.size(), picture, form);
}

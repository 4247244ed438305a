#pragma once

#include "slide.h"

#include "common/error.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// "slides.json" in a recording folder: a compact JSON array of objects with the
// keys "file" (a picture name under "slides/"), "second" (integer) and "text".
namespace harklog::slides {

// The file's bytes for `list`, in the list's order; "[]" for an empty list.
// Text that is not valid Unicode is written with replacement characters, so
// encoding never fails.
QByteArray encode(const QList<Slide> &list);

// The slides of a "slides.json" file's bytes. Absent for anything but a valid
// file: not a JSON array, an entry that is not an object, a missing or mistyped
// key in any entry, or a "file" that is not a single plain name. One bad entry
// makes the whole file unreadable.
std::optional<QList<Slide>> decode(const QByteArray &bytes);

// Writes `recordingFolder`/"slides.json" in one step (the old file stays on failure).
Result<void> write(const QString &recordingFolder, const QList<Slide> &list);

// Reads `recordingFolder`/"slides.json"; a missing or unreadable file reads as absent,
// which callers treat as no slides.
std::optional<QList<Slide>> read(const QString &recordingFolder);

// The seconds of a picture name as the sampler writes them ("0007_00412.jpg" -> 412):
// the last "_"-separated piece without ".jpg", read as a decimal integer with an
// optional sign; 0 when it is no number.
int secondFromName(const QString &name);

} // namespace harklog::slides

#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <optional>

namespace harklog {

// The calendar event that best overlapped a capture, as filing needs it.
struct CalendarMatch {
    std::optional<QString> title;               // absent when the event has none
    QList<QPair<QString, QString>> attendees;   // (name, address); name = address when unnamed
};

// What filing a capture needs from the capture side. The application sets
// them (tests set their own), so that the library does not depend on capture.
// Each is called with its arguments by value; an unset hook is skipped.
struct FilingHooks {
    // Recognises the text of the pictures in <recording folder>/"slides" and
    // writes "slides.json" there.
    std::function<QCoro::Task<>(QString recordingFolder)> buildSlides;
    // The calendar event that best overlaps the span, or absent.
    std::function<QCoro::Task<std::optional<CalendarMatch>>(QDateTime start, QDateTime end)> bestEvent;
};

} // namespace harklog

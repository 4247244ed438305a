#pragma once

#include <QColor>
#include <QPalette>

// The microphone meter: 24 bars lit from the left as the level rises, the
// last four in the recording red.
namespace harklog::meter {

inline constexpr int barCount = 24;
inline constexpr int redFrom = 20;
inline constexpr int barWidth = 5;
inline constexpr int barHeight = 18;
inline constexpr int barSpacing = 3;
inline constexpr qreal cornerRadius = 1.5;
inline constexpr int animationMs = 80;

// Bar i is lit when the level is above i / 24 (any level above 0 lights bar 0).
bool barLit(float level, int index);

// The colour of bar i at `level` in an appearance whose text colour is the
// palette's window text.
QColor barColor(float level, int index, const QPalette &palette);

} // namespace harklog::meter

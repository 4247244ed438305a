/*
 * Fixed user-facing texts of the shared components, each built with QStringLiteral; as inline
 * variables, every file that includes this header shares the same objects.
 */
#pragma once

#include <QString>

// Fixed texts of the shared view components (player bar, chips, transcript).
namespace harklog::strings::components {

inline const QString back15 = QStringLiteral("15秒戻る");
inline const QString forward15 = QStringLiteral("15秒進む");
inline const QString pause = QStringLiteral("止める");
inline const QString play = QStringLiteral("聞く");
inline const QString playbackSpeed = QStringLiteral("再生の速さ");
// Used as both the tool tip and the accessible name of a chip's remove button.
inline const QString removeChip = QStringLiteral("外す");
inline const QString copy = QStringLiteral("コピー");
inline const QString playFromHere = QStringLiteral("ここから聞く");
inline const QString copySelection = QStringLiteral("コピー");
inline const QString selectAll = QStringLiteral("すべてを選択");

} // namespace harklog::strings::components

#pragma once

#include "appearance.h"

#include <QColor>
#include <QMargins>

// How the two capsule buttons look in each state: the red record/stop button
// and the ink button of a card's main action.
namespace harklog::buttons {

struct CapsuleLook {
    QColor label;
    QColor fill; // with its opacity
    QMargins padding;
};

CapsuleLook recordLook(bool large, bool pressed);
CapsuleLook inkLook(ColorScheme scheme, bool pressed, bool enabled);

} // namespace harklog::buttons

#pragma once

class QWidget;

namespace harklog::style {

// Draws a widget's text in the secondary colour (the text colour at half
// opacity), kept right when the appearance switches between light and dark.
void setSecondary(QWidget *widget);

} // namespace harklog::style

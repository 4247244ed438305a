#pragma once

class QApplication;

namespace harklog::style {

// Sets up the program's look once the application object exists: the body
// font, Adwaita as the fallback icon theme, Qt's own texts in Japanese, and
// light or dark following the desktop.
void setUpApplicationLook(QApplication &app);

} // namespace harklog::style

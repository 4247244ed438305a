#pragma once

#include <QString>

// Where the program keeps its files. Everything lives under the user's data
// folder ($XDG_DATA_HOME, by default ~/.local/share) in "Quorvix".
namespace harklog::paths {

QString dataRoot();        // <data>/Quorvix
QString recordingsRoot();  // <data>/Quorvix/recordings
QString modelsRoot();      // <data>/Quorvix/models
QString calendarsRoot();   // <data>/Quorvix/calendars
QString home();
QString temporary();       // $TMPDIR, else /tmp
// The folder of the running program's binary, where companion tools ship.
QString programFolder();

} // namespace harklog::paths

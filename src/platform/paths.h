#pragma once

#include <QString>

// Where the program keeps its files: the library under the user's data folder
// ($XDG_DATA_HOME, by default ~/.local/share) in "Quorvix"; capture folders of
// recordings not yet filed under the state folder ($XDG_STATE_HOME, by default
// ~/.local/state), which a reboot keeps.
namespace harklog::paths {

QString dataRoot();        // <data>/Quorvix
QString recordingsRoot();  // <data>/Quorvix/recordings
QString modelsRoot();      // <data>/Quorvix/models
QString calendarsRoot();   // <data>/Quorvix/calendars
QString stateRoot();       // <state>/Quorvix
QString capturesRoot();    // <state>/Quorvix/captures
QString home();
QString temporary();       // $TMPDIR, else /tmp
// The folder of the running program's binary, where companion tools ship.
QString programFolder();

} // namespace harklog::paths

#pragma once

class QWidget;

namespace harklog {

// What every "設定を開く" for the other side's sound does: opens the
// desktop's sound settings or, where there are none, says where to look in
// a box over the window of `from`.
void openSoundSettingsFrom(QWidget *from);

} // namespace harklog

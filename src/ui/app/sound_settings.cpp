/*
 * Opens the desktop's sound settings and, if that fails, shows an information box over the
 * caller's window.
 */
#include "sound_settings.h"
#include "app_strings.h"

#include "platform/desktop/desktop.h"

#include <QMessageBox>
#include <QPointer>

namespace harklog {

void openSoundSettingsFrom(QWidget *from)
{
    if (desktop::openSoundSettings())
        return;
    QWidget *window = from ? from->window() : nullptr;
    auto *box = new QMessageBox(QMessageBox::Information, strings::app::programName,
                                strings::app::soundSettingsMissing, QMessageBox::Ok, window);
    box->setObjectName(QStringLiteral("soundSettingsMissing"));
    box->setTextFormat(Qt::PlainText);
    // The box frees itself when closed and open() returns at once; it is window-modal over a
    // window and application-modal without one.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    box->open();
}

} // namespace harklog

#include "look.h"

#include "appearance.h"
#include "symbols.h"
#include "text_styles.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace harklog::style {

void setUpApplicationLook(QApplication &app)
{
    applyApplicationFont();
    symbols::useFallbackTheme();
    // Standard buttons and file dialogs read Japanese like the rest.
    auto *qtTexts = new QTranslator(&app);
    if (qtTexts->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(qtTexts);
    else
        delete qtTexts;
    Appearance::instance().followDesktop();
}

} // namespace harklog::style

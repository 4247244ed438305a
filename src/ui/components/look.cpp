#include "look.h"

#include "appearance.h"
#include "symbols.h"
#include "text_styles.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QWidget>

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
    // A widget with a style sheet keeps the palette it was polished with:
    // polish it again when light and dark change, or its text stays in the
    // old colour (black on dark).
    QObject::connect(&Appearance::instance(), &Appearance::colorSchemeChanged, &app, [] {
        for (QWidget *w : QApplication::allWidgets())
            if (!w->styleSheet().isEmpty())
                w->setStyleSheet(w->styleSheet());
    });
    Appearance::instance().followDesktop();
}

} // namespace harklog::style

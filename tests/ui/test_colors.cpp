/*
 * Checks the house colours: the accent red is an opaque 224, 15, 14, and faintFill is the
 * palette's window-text colour at about 5% opacity in light and dark alike; also that
 * japaneseLocale() names ja_JP.
 */
#include "test_env.h"

#include "common/format.h"
#include "ui/components/colors.h"

#include <QGuiApplication>

using namespace harklog;

class TestColors : public QObject {
    Q_OBJECT
private slots:
    void houseColours()
    {
        QCOMPARE(accentRed(), QColor(224, 15, 14));
        QCOMPARE(accentRed().alphaF(), 1.0f);

        QPalette light;
        light.setColor(QPalette::WindowText, Qt::black);
        QPalette dark;
        dark.setColor(QPalette::WindowText, Qt::white);
        QCOMPARE(faintFill(light).rgb(), QColor(Qt::black).rgb());
        QCOMPARE(faintFill(dark).rgb(), QColor(Qt::white).rgb());
        QVERIFY(qAbs(faintFill(dark).alphaF() - 0.05f) < 0.01f);
    }

    void locale() { QCOMPARE(japaneseLocale().name(), QStringLiteral("ja_JP")); }
};

HARKLOG_TEST_OFFSCREEN_MAIN(TestColors, QGuiApplication)
#include "test_colors.moc"

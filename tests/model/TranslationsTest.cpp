/*
 * Checks that texts with a count read properly in English, first for a few chosen texts and then
 * for every source text in the translation file. Lookups go through QCoreApplication, so the
 * translations must be installed before a text is translated. The second test does not install
 * them itself and relies on the test program for that.
 */
#include "model/Translations.h"
#include "model/Profile.h"

#include <QCoreApplication>
#include <QFile>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace quillamore {
namespace {

// The count both picks the plural form and replaces %n. Other markers stay, so the expected texts
// still contain %1.
QString translated(const char* context, const char* source, int n) {
    return QCoreApplication::translate(context, source, nullptr, n);
}

// The test program installs the translations as the program does; installing them again changes nothing.
TEST(Translations, CountsReadInEnglishSingularAndPlural) {
    translations::install();
    struct Case {
        const char* context;
        const char* source;
        int n;
        const char* shown;
    };
    // Only 1 takes the singular in English; 0 and 21 take the plural.
    const Case cases[] = {
        {"Commands", "%n window(s)", 1, "1 window"},
        {"Commands", "%n window(s)", 3, "3 windows"},
        {"Commands", "%n window(s)", 0, "0 windows"},
        {"LayoutRules", "%n window(s)", 21, "21 windows"},
        {"quillamore::Controller", "Saved %n window(s) for %1.", 1, "Saved 1 window for %1."},
        {"quillamore::Controller", "Saved %n window(s) for %1.", 3, "Saved 3 windows for %1."},
        {"RestoreResult", "%n window(s) in place.", 1, "1 window in place."},
        {"RestoreResult", "%n window(s) in place.", 3, "3 windows in place."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(translated(c.context, c.source, c.n).toStdString(), c.shown) << c.source << " " << c.n;
    EXPECT_EQ(Profile::countedLabel(3).toStdString(), "3-display setup");
}

// A count added to the sources and to the translation file by lupdate, but whose English forms were left
// empty, would print as "3 window(s)".
TEST(Translations, EveryCountOfTheTranslationFileHasItsEnglishForms) {
    QFile file(QStringLiteral(QUILLAMORE_TRANSLATIONS "/quillamore_en.ts"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(file.fileName());
    QXmlStreamReader xml(&file);
    // Holds the last context name read, which applies to the source texts that follow it.
    QByteArray context;
    int counts = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"name") {
            context = xml.readElementText().toUtf8();
        } else if (xml.name() == u"source") {
            const QByteArray source = xml.readElementText().toUtf8();
            ++counts;
            // One count for each English form.
            for (const int n : {1, 3}) {
                const QString shown = translated(context.constData(), source.constData(), n);
                EXPECT_FALSE(shown.contains(QStringLiteral("(s)")))
                    << context.constData() << ": " << shown.toStdString();
                // A source text or English form without %n fails here.
                EXPECT_TRUE(shown.contains(QString::number(n)))
                    << context.constData() << ": " << shown.toStdString();
            }
        }
    }
    // A parse error also ends the loop, so a broken file would otherwise pass as a short one.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    // Without any source text the loop checks nothing.
    EXPECT_GT(counts, 0);
}

} // namespace
} // namespace quillamore

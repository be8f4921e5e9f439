/*
 * Loads the English translation first and the locale's second, since Qt asks the translator
 * installed last before earlier ones.
 */
#include "model/Translations.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

namespace quillamore {

namespace translations {

namespace {

const QString folder = QStringLiteral(":/i18n");
const QString marker = QStringLiteral("quillamoreTranslations");

} // namespace

void install() {
    QCoreApplication* application = QCoreApplication::instance();
    // The object name marks an earlier install, so a second call adds nothing. When the English
    // file fails to load, its translator is deleted with the marker, and a later call tries again.
    if (!application || application->findChild<QTranslator*>(marker, Qt::FindDirectChildrenOnly))
        return;
    auto* english = new QTranslator(application);
    english->setObjectName(marker);
    if (!english->load(QStringLiteral("quillamore_en"), folder)) {
        delete english;
        return;
    }
    QCoreApplication::installTranslator(english);
    // installed later, asked first; an English locale finds the file already in place
    auto* local = new QTranslator(application);
    if (local->load(QLocale(), QStringLiteral("quillamore"), QStringLiteral("_"), folder) &&
        local->filePath() != english->filePath())
        QCoreApplication::installTranslator(local);
    else
        delete local;
}

} // namespace translations

} // namespace quillamore

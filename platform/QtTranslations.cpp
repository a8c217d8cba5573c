/*
 * Loads Qt's own qtbase translation for Brazilian Portuguese, trying the translations folder
 * beside the executable before Qt's installed translations folder. The first folder whose load
 * succeeds wins: that translator is installed and parented to the application, and a translator
 * that failed to load is deleted before the next folder is tried.
 */
#include "platform/QtTranslations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

QString InstallQtTranslations()
{
    const QStringList folders = {QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations")),
                                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
    const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
    for (const QString &folder : folders) {
        // Owned by the application, which keeps it installed until it ends.
        auto *translator = new QTranslator(QCoreApplication::instance());
        if (translator->load(brazil, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
            QCoreApplication::installTranslator(translator);
            return translator->filePath();
        }
        delete translator;
    }
    return QString();
}

// Qt's own texts (the file chooser's columns and sidebar, its buttons, its messages) in the
// interface language, whatever else the user's locale says. Header only: the program's entry
// and the tests of the layer install the same translation.
#pragma once

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QString>
#include <QTranslator>
#include <memory>

#include "platform/layer.h"

namespace vt {

// Qt's translation for a choice from Qt's translations folder: qtbase_ja for Japanese,
// qtbase_pt_BR for pt_BR, qtbase_fr for fr_CA (the locale's languages in turn, each with its
// territory, then without). Null for English, Qt's own language, and where the folder has
// none for the language (the files are only a recommended package): Qt then speaks English.
inline std::unique_ptr<QTranslator> QtTranslation(const LanguageChoice& choice)
{
    const QLocale locale = InterfaceLocale(choice);
    if (locale.language() == QLocale::English || locale.language() == QLocale::C)
        return nullptr;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return nullptr;
    return translator;
}

// Installs Qt's translation for the interface language into the running application, once.
// False when there is none (English, or a language Qt's folder lacks).
inline bool InstallQtTranslations()
{
    static QTranslator* installed = nullptr;
    if (installed)
        return true;
    if (!QCoreApplication::instance())
        return false;
    std::unique_ptr<QTranslator> translator = QtTranslation(UiChoice());
    if (!translator)
        return false;
    installed = translator.release();
    installed->setParent(QCoreApplication::instance());
    QCoreApplication::installTranslator(installed);
    return true;
}

}  // namespace vt

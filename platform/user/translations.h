// Qt's own texts (the file chooser's columns and sidebar, its buttons, its messages) in
// Japanese like the rest of the program, whatever the user's locale. Header only: the
// program's entry and the tests of the layer install the same translation.
#pragma once

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QString>
#include <QTranslator>

namespace vt {

// Installs qtbase_ja from Qt's translations folder into the running application, once.
// False when the file is not there (its package is only recommended): Qt then speaks
// English and everything else works as before.
inline bool InstallQtTranslations()
{
    static QTranslator* installed = nullptr;
    if (installed)
        return true;
    if (!QCoreApplication::instance())
        return false;
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_ja"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    installed = translator;
    return true;
}

}  // namespace vt

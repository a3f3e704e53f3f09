// Resources of the program: lookup by type and name in its table, resource texts as Qt
// strings, and the forms labels take on screen.
#pragma once

#include <QImage>
#include <QString>
#include <string>

#include "platform/user/restable.h"
#include "platform/winapi.h"

struct VtIcon {
    QImage image;
};

namespace vt {

// A text of the resource, in the build's form (UTF-16, or bytes: CP932 for the Japanese
// resources, UTF-8 for the English ones), translated by the catalogue where one translates
// the resource; null gives "".
QString ResText(const VtResource& resource, const VtResChar* text, const std::string& control);
// A text of a Japanese (or neutral) resource.
QString ResText(const VtResChar* text);

// How a resource's labels mark their access keys. The Japanese ones use the group "("
// 0x1E letter 0x1F kana ")", which names a key twice and shows as "(G)"; any ampersand is a
// literal one. The English ones mark the letter with "&" ("&Game"; "&&" is an ampersand).
enum class Mnemonics { Group, Ampersand };
Mnemonics MnemonicsOf(const VtResource& resource);

// MenuLabel gives the form for menus and buttons (the letter as Qt mnemonic; a tab and
// shortcut text stay, Qt draws them right-aligned). PlainLabel gives the form for static
// texts, where the key shows as "(G)" or not at all.
QString MenuLabel(const QString& raw, Mnemonics marks = Mnemonics::Group);
QString PlainLabel(const QString& raw, Mnemonics marks = Mnemonics::Group);
// A Qt label with mnemonic markers as a person reads it (and as Qt draws it).
QString WithoutMnemonic(const QString& text);
// The mnemonic letter of a label, or 0.
QChar AccessKey(const QString& raw, Mnemonics marks = Mnemonics::Group);

// A 16-colour icon image; a malformed one gives a null image.
QImage IconImage(const VtIconImage& icon);

}  // namespace vt

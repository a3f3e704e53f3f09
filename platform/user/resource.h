// Resources of the program: lookup by type and name in its table, resource texts as Qt
// strings, and the forms labels take on screen.
#pragma once

#include <QImage>
#include <QString>

#include "platform/winapi.h"

struct VtIcon {
    QImage image;
};

namespace vt {

// The table searched: the program's own unless a test has put another in place.
const VtResourceTable* ResourceTable();
void SetResourceTable(const VtResourceTable* table);  // nullptr: back to the program's

// A name is a string (compared without regard to case, as resource names are) or an
// integer made with MAKEINTRESOURCEA ("#12" in text form also matches).
const VtResource* FindResource(VtResourceType type, LPCSTR name);

// A resource text in the build's form (UTF-16 or CP932 bytes); null gives "".
QString ResText(const VtResChar* text);

// The access-key group "(" 0x1E letter 0x1F kana ")" names a key twice; on screen it is
// "(G)". MenuLabel gives the form for menus and buttons (the letter as Qt mnemonic, any
// literal ampersand doubled; a tab and shortcut text stay, Qt draws them right-aligned).
// PlainLabel gives the form for static texts.
QString MenuLabel(const QString& raw);
QString PlainLabel(const QString& raw);
// The mnemonic letter of a label's access-key group, or 0.
QChar AccessKey(const QString& raw);

// A 16-colour icon image; a malformed one gives a null image.
QImage IconImage(const VtIconImage& icon);

}  // namespace vt

#pragma once
// Saving and reading the editors' transfer-function files as whole texts:
// the extension rule of the save dialogues, a save through SafeFile that
// never replaces a file the user was not asked about, and reading a file
// whole before any curve changes. Failures reach the user as "ERROR" boxes.
#include <QString>

#include <string>

class QWidget;

namespace TransferFileText
{

// `name` + extension (".tfn", ".tf2") unless its fourth character from the
// end is '.'; a name shorter than four characters has no extension.
QString withExtension(const QString& name, const QString& extension);

// Writes `text` to the chosen name with the extension rule applied; false
// after an "ERROR" box.
bool save(const QString& chosen, const QString& extension, const std::string& text);

// The whole file in `text`; false after an "ERROR" box.
bool read(const QString& name, std::string& text);

// The "ERROR" box of a file that did not parse: nothing was changed.
void reportMalformed(const QString& name, const std::string& error);

} // namespace TransferFileText

#pragma once

// Qt's own texts (the standard buttons, the print, print preview and page
// set-up dialogs, the command line's help headings and parse errors) in
// Brazilian Portuguese, from qtbase_pt_BR.qm of the system's Qt translations
// (Debian package qt6-translations-l10n). Installed once per process, after
// the application object exists; false when the file cannot be loaded.
bool InstalarTraducaoQt();

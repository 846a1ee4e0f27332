#pragma once

// Garner speaks Chinese; so do the toolkit's own texts (the buttons of message boxes, the
// file dialogs, the browser's context menu) once their Chinese catalogues are installed.
// They come from Qt's translations folder (Debian: qt6-translations-l10n); a missing
// catalogue leaves those texts in English and stops nothing. Answers how many loaded.
// Call after the application object exists.
int InstallChineseTranslations();

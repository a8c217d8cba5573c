#pragma once
// Qt's own texts (file dialogs, context menus, standard buttons) in Brazilian Portuguese,
// whatever the system's language.
#include <QString>

// Installs Qt's Brazilian Portuguese translation on the running application: from the
// "translations" folder beside the executable (the Windows package), else from Qt's own
// translations folder. Returns the file loaded; empty when none was found (Qt's texts then stay
// in English).
QString InstallQtTranslations();

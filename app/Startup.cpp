/*
 * Creates the data module and passes it a handler that shows each connection failure and then the
 * settings dialog; an EAbort from it becomes false.
 */
#include "app/Startup.h"

#include "config/uBancoDadosDlg.h"
#include "controls/ErrorDisplay.h"
#include "data/DataModule.h"
#include "util/Exceptions.h"

bool CreateDataModule()
{
    try {
        DM().DataModuleCreate([](const Exception &error) {
            ShowException(error);
            return ConfigurarBancoDados();
        });
    } catch (const EAbort &) {
        return false;
    }
    return true;
}

#pragma once
// The first step of the program's start-up: the data module, which does not let the program go
// on until its database connection is open.

// Creates the data module and connects. After each failure the error is shown in the error box
// and then the settings dialog: OK (the new settings are stored and tested) tries again, Cancel
// gives up. False when the user gave up: the program then ends quietly, without its main window.
// Failures other than the program's own errors pass to the caller.
bool CreateDataModule();

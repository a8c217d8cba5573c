#pragma once
// Computer and user names, as the Windows program asked its system for them.
#include <QString>

// The login name of the effective user (up to 256 characters): the logged-on user on Windows;
// elsewhere $USER when the user database has no entry. Raises Exception with the system's error
// text when no name can be found.
QString CurrentUserName();

// The local computer's name (up to 256 characters).
QString ComputerName();

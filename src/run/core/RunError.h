#pragma once

#include <QString>
#include <exception>

// The message of any error a record step raises, as the log shows it after its prefix:
// a script error with its line and column, every other error by its own text.
QString ErrorText(const std::exception &error);

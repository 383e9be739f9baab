#pragma once
// The main window's configuration texts.
#include <QString>

// The configuration value of the key, whole; empty when it is missing.
QString ConfigText(const wchar_t* key, bool* found = nullptr);
// Stores the value and writes the configuration file at once.
void StoreConfigText(const wchar_t* key, const QString& value);

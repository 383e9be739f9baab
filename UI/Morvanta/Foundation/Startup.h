#pragma once
// The program's start-up and shut-down, in their fixed order. Each step
// calls into the library that owns the facility; no step's result stops the
// start.
#include <QString>

class QWidget;

// Makes the main window (with no parent); the run deletes it.
typedef QWidget* (*MainWindowMaker)();

// The whole run with the main window that make gives: returns what the
// event loop returned.
int MorvantaMain(int argc, char** argv, MainWindowMaker make);

// The language to load: the configuration key LastLanguage, "English" when
// it is missing or empty.
QString StartupLanguageName();

// The message-box skin from "images/" of the folder (the application
// folder, with its trailing "/"), black captions in every button state.
void LoadMessageBoxSkin(const QString& folder);

// The language library over "Languages/*.xml" with the language of
// StartupLanguageName() current.
void StartLanguages();

// The application's window icon from "images/Icon.png" in the current
// working folder (not the application folder).
void SetStartupWindowIcon();

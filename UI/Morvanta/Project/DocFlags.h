#pragma once
// The document-modified flag with its one change callback, and a second
// flag for the menus. GUI thread only.
typedef void (*DocModifiedCallback)(void* user);

void DVDDocSetModifyFlag(bool modified, bool force);
bool DVDDocGetModifyFlag();
void DVDDocModifiedNotifyRegister(DocModifiedCallback callback, void* user);
void MenuDVDDocSetChangeFlag(bool changed);
bool MenuDVDDocGetChangeFlag();

/*
 * Keeps two process-wide flags, document modified and menus changed, in file-local state. Setting
 * the modified flag calls the one registered callback only when the value changes or `force` is
 * set.
 */
#include "DocFlags.h"

namespace {

bool g_modified = false;
bool g_menuChanged = false;
DocModifiedCallback g_callback = nullptr;
void* g_callbackUser = nullptr;

}  // namespace

void DVDDocSetModifyFlag(bool modified, bool force) {
  if (g_modified == modified && !force) return;
  g_modified = modified;
  if (g_callback) g_callback(g_callbackUser);
}

bool DVDDocGetModifyFlag() { return g_modified; }

// Registering replaces any earlier callback and user pointer.
void DVDDocModifiedNotifyRegister(DocModifiedCallback callback, void* user) {
  g_callback = callback;
  g_callbackUser = user;
}

void MenuDVDDocSetChangeFlag(bool changed) { g_menuChanged = changed; }

bool MenuDVDDocGetChangeFlag() { return g_menuChanged; }

#pragma once
// The language library: language files "Languages/*.xml" of the application
// folder, one current language, texts by normalised key (still scrambled).
// Files: root Language (attributes name, version "1.0"), one Text element
// per text with the attribute key. GUI thread only.
#include "Export.h"

// Reads every file matching the pattern (relative to the application
// folder unless it starts with "/") in file-name order; the order gives the
// indexes. A file that does not load is skipped and logged. No language is
// current afterwards. Returns the number of languages found.
MV_CAPI int MLInit(const wchar_t* pattern);
// Makes the language of that name (or index) current: 1, else 0 and the
// current language stays.
MV_CAPI int MLLoadLanguageResByName(const wchar_t* name);
MV_CAPI int MLLoadLanguageRes(int index);
// The scrambled text of the key in the current language, null when there
// is none. Valid until the language changes or MLInit runs again.
MV_CAPI const wchar_t* MLGetText(const wchar_t* key);
MV_CAPI int MLGetLanguageCount();
// The language's name; an empty text for an index out of range.
MV_CAPI const wchar_t* MLGetLanguageName(int index);
// -1 while no language is current.
MV_CAPI int MLGetCurrentLanguageIndex();

#pragma once
// Folder trees made, tested and removed. The remove helpers never follow a
// link: a link inside the tree, or given as the folder, is removed as a
// link, so nothing outside the folder is touched. No path is cut.
#include <QString>

#include <cwchar>

// Creates and at once removes the first free "%1/___temp__%2__temp__"
// folder; whether that creation succeeded. False for an empty name.
bool directoryIsWriteAble(const QString& folder);

// Creates every folder of the path (0755), outermost first; '\\' and '/'
// are both separators. Whether the whole path is a folder afterwards.
bool RecursiveDirCreate(const wchar_t* path);

// Removes everything in the folder, then the folder. Failures are skipped.
void RecursiveDirRemove(const wchar_t* folder);
// The same; then the folder goes with QDir::rmpath, which also removes
// each parent folder that has become empty.
void RecursiveDirRemove(const QString& folder);
// Empties the folder; sub-folders go as RecursiveDirRemove (QString) does,
// so the folder and its parents may go too when they become empty.
void RecursiveFileRemove(const QString& folder);

#pragma once
// The snapshot codes both players answer before their engine does: 256
// writes p1 (a header followed by YV12 data), 257 p1 (a YUVImage) to the BMP
// file named by p2; 512 does nothing. A null picture or path writes nothing.
enum : int { kCommandSaveImage = 256, kCommandSaveYuvImage = 257, kCommandNothing = 512 };

// True when the code is one of these (handled, whatever the arguments).
bool SnapshotCommand(int code, void* p1, void* p2);

#pragma once
// Finds the first MPEG audio frame of a file: after an ID3v2 tag, the first
// sync pair whose header starts a chain of four headers (or carries a Xing
// header). `JudgeCrectorFile` is the system's own name, misspelt as it is.
#include <cstdint>

#include "MpaHeader.h"
#include "ReaderView.h"

// The file begins with "ID3" or a sync pair; the reader goes back to 0.
bool JudgeCrectorFile(const ReaderView& reader);

// The file offset of the first frame, or -1; info is that of the last
// header the chain check parsed.
int64_t FindAFrame(const ReaderView& reader, strAudioInfo& info);

// Scan window size, and how far past the start the search goes at most.
constexpr int kMpaWindow = 2048;
constexpr int64_t kMpaSearchLimit = 1 << 20;

#pragma once
// The box reader: the walk over the top-level boxes of an MP4, 3GP or
// QuickTime file, and the movie box, read from memory with every length
// bounded by the box that holds it.
#include <cstdint>

#include "ByteReader.h"
#include "Mp4Context.h"
#include "Mp4Movie.h"
#include "ReaderView.h"

// Fills the context and the movie; true when a movie box was read.
bool Mp4WalkFile(const ReaderView& reader, Mp4Context* context, BoxMOOV* moov);
// The payload of a movie box (after its 8-byte header).
bool Mp4ReadMoov(ByteReader payload, Mp4Context* context, BoxMOOV* moov);
// An MPEG-4 descriptor header: returns the length, stores the tag and the
// header's byte count (tag included).
uint32_t MPEG4ReadDescr(ByteReader& reader, int* tag, int* headerBytes);

// The largest movie box read into memory, and the largest compressed movie
// header inflated.
constexpr int64_t kMaxMoovBytes = 256 << 20;
constexpr uint32_t kMaxInflatedMoovBytes = 64u << 20;

#pragma once
// The movie as the box reader leaves it: the file mode, the movie's time
// scale and duration, and one record per track with its format, its sample
// tables and the positions of the two ways samples are read.
#include <cstdint>
#include <memory>
#include <vector>

typedef int32_t MP4_FILE_MODE;
enum {
  MP4_MODE_UNKNOWN = 0,
  MP4_MODE_MP4 = 1,
  MP4_MODE_MOV = 2,
  MP4_MODE_3GP = 3,
  MP4_MODE_PSP = 4,
  MP4_MODE_3G2 = 5,
};

// The mode a brand gives, 0 for brands without one.
MP4_FILE_MODE Mp4ModeOfBrand(uint32_t brand);

struct tagSTTS {
  int32_t count;
  int32_t delta;
};
struct tagSTSC {
  int32_t firstChunk;  // 1-based
  int32_t samplesPerChunk;
  int32_t descriptionIndex;
};
struct tagSTSZ {
  int32_t size;
};
struct tagSTCO {
  int64_t offset;
};
struct tagSampleItem {
  int32_t size;
  int32_t duration;
  int64_t time;
};
struct tagTrunkItem {
  int64_t firstSample;
  int64_t lastSample;
  int64_t offset;
  int64_t bytes;
};

// The position of one track in the sample-at-a-time reading (all tracks,
// interleaved by file offset).
struct Mp4BoxPathState {
  int64_t total = 0;  // samples, from the time-to-sample table
  int64_t sample = 0;
  int64_t chunk = 0;
  int32_t duration = 0;
  int32_t size = 0;
  int64_t time = 0;
  int64_t offset = 0;
  // Sample-to-chunk run being walked.
  int64_t firstInChunk = 0;
  int64_t perChunk = 0;
  int64_t nextRunChunk = 0;  // 0-based first chunk of the next run, 0 for none
  size_t run = 0;
};

struct Mp4Context {
  struct TRACK {
    int32_t nTrackID = 0;
    uint32_t dwHandler = 0;
    uint32_t dwFourCC = 0;
    char szCompressor[32] = {};
    int32_t nBitrate = 0;
    int32_t nMaxSampleSize = 0;
    int32_t nTimescale = 0;
    int64_t llDuration = 0;
    int32_t nWidth = 0, nHeight = 0;
    int32_t nFrameCount = 0, nRateNum = 0, nRateDen = 0;
    int32_t nSampleRate = 0, nBitsPerSample = 0, nChannels = 0;
    int32_t nCompressionID = 0, nSamplesPerPacket = 0, nBytesPerPacket = 0, nBytesPerFrame = 0;
    // Decoder configuration; only slot 0 is ever filled.
    std::vector<uint8_t> pExtra[4];

    // The sample tables. Samples-per-chunk values are already divided for
    // QuickTime sound counted in packets.
    bool bHasSTSD = false, bHasSTTS = false, bHasSTSC = false, bHasSTSZ = false,
         bHasSTCO = false;
    std::vector<tagSTTS> arSTTS;
    int32_t nSttsConstDelta = 0;  // every sample lasts this long (QuickTime packets)
    std::vector<tagSTSC> arSTSC;
    std::vector<tagSTSZ> arSTSZ;
    int32_t nStszConstSize = 0;  // all samples of this size, arSTSZ empty
    int64_t nStszCount = 0;
    std::vector<tagSTCO> arSTCO;
    std::vector<uint32_t> arSTSS;  // 1-based sync samples
    // Sound tracks with one sample size.
    int32_t nConstSampleCount = 0, nConstSampleSize = 0;

    // Sample-at-a-time position.
    Mp4BoxPathState box;
    // Block-of-a-chunk position (sound tracks read by stream).
    bool bTablesBuilt = false;
    std::vector<tagSampleItem> arSamples;
    std::vector<tagTrunkItem> arChunks;
    int64_t nCurSample = 0;
    int64_t llCurTime = 0;
    size_t nSttsIndex = 0;
    int64_t nSttsOffset = 0;

    bool IsVideo() const;
    bool IsSound() const;
    // The tables sample reading needs, a known kind and a usable clock.
    bool Demuxable() const;

    // Time-to-sample lookups, in media units.
    int64_t TotalSamples() const;
    // Samples that both the time and the size tables describe.
    int64_t SampleCount() const;
    int64_t GetPTS(int64_t i) const;
    int64_t GetSampleIndexBefore(int64_t t) const;
    int32_t GetSampleDuration(int64_t i) const;
    int32_t GetSampleSize(int64_t i) const;
    int64_t GetChunkOffset(int64_t k) const;  // -1 past the table
    // The last sync sample (0-based) at or before i.
    int64_t GetSampleIndexBeforeThis(int64_t i) const;

    // Block-of-a-chunk reading (the file length bounds what is delivered).
    void Init();
    int GetBlock(int64_t* pts, int32_t maxBytes, int64_t fileLength, int64_t* offset,
                 int32_t* length);
    int64_t Seek(int64_t time100ns);
  };

  MP4_FILE_MODE nFileMode = MP4_MODE_UNKNOWN;
  uint32_t dwMajorBrand = 0;
  int32_t nTimescale = 1000;
  int64_t llDuration = 0;
  std::vector<std::unique_ptr<TRACK>> arTracks;
  int32_t nCurTrack = -1;

  bool SetMajorBrand(uint32_t brand);
  bool SetCompatibleBrand(uint32_t brand);
  void SetMovMode() { nFileMode = MP4_MODE_MOV; }
  MP4_FILE_MODE GetFileMode() const { return nFileMode; }
  TRACK* AddTrack(int32_t id);
  void SetCurrentTrack(int32_t id);
  TRACK* GetCurrentTrack() const;
  TRACK* GetTrack(int32_t id) const;
  TRACK* GetTrackByIndex(size_t i) const { return i < arTracks.size() ? arTracks[i].get() : nullptr; }
  size_t GetTrackCount() const { return arTracks.size(); }
  // A file holds no more samples of one size than its bytes allow: the
  // counts of such tracks are cut to what the file length leaves them, in
  // track order (a sound file that fits is not changed).
  void BoundSampleCounts(int64_t fileLength);
  void Clear() {
    arTracks.clear();
    nCurTrack = -1;
  }
};

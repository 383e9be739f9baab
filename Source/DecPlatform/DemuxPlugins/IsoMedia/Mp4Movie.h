#pragma once
// The movie box as read: its header and its tracks by ID, and the sample at
// a time reading over them (all tracks interleaved by file offset, or one).
#include <cstdint>
#include <map>
#include <vector>

#include "Mp4Context.h"

class BoxMOOV {
 public:
  struct SAMPLE {
    int32_t bIsVideo;
    uint32_t dwFourCC;
    int32_t nSize;
    int32_t nDuration;
    int32_t nTimescale;
    int32_t nTrackID;
    int64_t llOffset;
    int64_t llTime;
  };

  bool bHasMVHD = false;
  // Tracks kept under their ID; the records belong to the context.
  std::map<int32_t, Mp4Context::TRACK*> mapTracks;

  // Every track back to its first sample; samples at or past fileLength are
  // not delivered. False when no track can be read.
  bool ReadyToDemux(int64_t fileLength);
  // The next sample of any track, or of the track with that ID; 0 at the end.
  int GetNextSampleInfo(SAMPLE* sample);
  int GetNextSampleInfo(SAMPLE* sample, int32_t trackID);
  // Time in 100 ns; 0 puts every track back to its start. -1 for an unknown
  // track; else the time of the first sample the track will deliver.
  int64_t Seek(int64_t time, int32_t trackID);

 private:
  std::vector<Mp4Context::TRACK*> m_demuxable;  // ascending track ID
  int64_t m_fileLength = 0;
};

// The box path of one track, exposed for the tests.
namespace mp4track {
void Ready(Mp4Context::TRACK& t, int64_t fileLength);
// The next sample becomes current; false at the track's end.
bool Next(Mp4Context::TRACK& t, int64_t fileLength);
// Media units in, the reached sample's time out.
int64_t Seek(Mp4Context::TRACK& t, int64_t time, int64_t fileLength);
}  // namespace mp4track

/*
 * Implements the library's C exports. Start-up binds the sub-picture plug-in and then the codec
 * and demuxer hosts, and release undoes them in reverse order. A video request picks its decoder
 * class from the request flags: lossless copy first, then threaded, then plain. Each decoder is
 * built and opened through one template that deletes it when Open fails. The stream-info queries
 * read the cached media description and copy the first stream's info record of the first program.
 */
#include "FileDecoderExports.h"

#include <memory>

#include "AVAudioDecoder.h"
#include "AVVideoDecoder.h"
#include "AVVideoDecoderThread.h"
#include "CacheClient.h"
#include "LossLessCopy.h"
#include "PortTypes.h"
#include "SubPicture.h"

namespace {

const FILE_DEC_INFO kInfo = {FourCC("AVP "), "AVP File Decoder"};

template <typename Decoder, typename Interface>
Interface* OpenDecoder(const wchar_t* path, const DecParam* param, int* reserved) {
  // The unique_ptr deletes the decoder when Open returns 0, so callers get null and never a
  // half-opened object.
  std::unique_ptr<Interface> decoder(new Decoder);
  if (!decoder->Open(path, param, reserved)) return nullptr;
  return decoder.release();
}

// The first stream of the given type of the first program, from the cache.
template <typename Info, typename Copy>
int FirstStreamInfo(const wchar_t* path, Info* out, int type, Copy copy) {
  // 100 sets a null out pointer apart from -1, which covers a missing description, program or
  // stream.
  if (!out) return 100;
  // MediaInfoPtr releases the cached record on every return path.
  MediaInfoPtr info(CacheGetMediaInfo(path, 0));
  if (!info || info->nProgramCount <= 0 || !info->pPrograms) return -1;
  const ProgramInfo& program = info->pPrograms[0];
  const StreamInfo* streams = type == AV_STREAM_TYPE_VIDEO ? program.pVideoStreams : program.pAudioStreams;
  const int count = type == AV_STREAM_TYPE_VIDEO ? program.nVideoCount : program.nAudioCount;
  if (!streams || count <= 0) return -1;
  *out = copy(streams[0]);
  return 0;
}

}  // namespace

const FILE_DEC_INFO* GetFileDecInfo() { return &kInfo; }

int DecLibInit(int) {
  LoadDVDSubPlugin();
  AVInitDecodeAdapter();
  return AVInitDemuxAdapter();
}

void DecLibRelease() {
  AVUninitDemuxAdapter();
  AVUninitDecodeAdapter();
  FreeDVDSubPlugin();
}

VideoDecoder* VDInit(const wchar_t* path, const DecParam* param, int* reserved, uint32_t) {
  // Lossless copy wins over bThreaded when both are set; a null request gets the plain decoder.
  if (param && param->bLossLessCopy) return OpenDecoder<LossLessCopy, VideoDecoder>(path, param, reserved);
  if (param && param->bThreaded) return OpenDecoder<AVVideoDecoderThread, VideoDecoder>(path, param, reserved);
  return OpenDecoder<AVVideoDecoder, VideoDecoder>(path, param, reserved);
}

AudioDecoder* ADInit(const wchar_t* path, const DecParam* param, int* reserved, uint32_t) {
  return OpenDecoder<AVAudioDecoder, AudioDecoder>(path, param, reserved);
}

void VDRelease(VideoDecoder* decoder) { delete decoder; }
void ADRelease(AudioDecoder* decoder) { delete decoder; }

MEDIA_FILE_INFO* GetMediaInfo(const wchar_t* path, uint32_t) { return AVGetMediaInfo(path); }
void ReleaseMediaInfo(MEDIA_FILE_INFO* info) { AVReleaseMediaInfo(info); }

int xGetAudioInfo(const wchar_t* path, xAudioInfo* out) {
  return FirstStreamInfo(path, out, AV_STREAM_TYPE_AUDIO, [](const StreamInfo& s) { return s.audioInfo; });
}

int xGetVideoInfo(const wchar_t* path, xVideoInfo* out) {
  return FirstStreamInfo(path, out, AV_STREAM_TYPE_VIDEO, [](const StreamInfo& s) { return s.videoInfo; });
}

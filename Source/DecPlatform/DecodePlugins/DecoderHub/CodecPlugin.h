#pragma once
// How a codec plug-in declares itself. Its table file describes how the
// entries reach its decoder class (a binding, in an unnamed namespace) and
// then writes one line with its table rows {name, FourCC, media type,
// priority}:
//
//   MV_CODEC_PLUGIN(Ac3Codec, {L"AC3 Audio Decoder", "AC3 ", 3, 3})
//
// which makes the table g_DecoderList and the exports QueryAVPInfoList,
// Init, PutData, GetNextFrame, Reset and Close. The parse functions are
// exported by MV_CODEC_PARSE_VIDEO_EXPORT / MV_CODEC_PARSE_AUDIO_EXPORT, by
// the plug-ins that have them.
//
// The table rows point at functions local to the plug-in (the binding is in
// an unnamed namespace), so that a same-named export of another library in
// the process cannot stand in for them; the exports forward to the same
// functions.
#include <cstdint>

#include "DecoderHub/DecoderInterface.h"
#include "Export.h"
#include "PluginTable.h"

namespace codecplugin {

// The method shapes of the decoder classes, tried in this order.
namespace shape {
using plugintable::Prefer;

template <class D>
auto Open(D& d, const StreamInfo* stream, const EXTRA_DATA* extra, Prefer<1>)
    -> decltype(bool(d.Open(stream, extra))) {
  return bool(d.Open(stream, extra));
}
template <class D>
auto Open(D& d, const StreamInfo* stream, const EXTRA_DATA*, Prefer<0>)
    -> decltype(bool(d.Init(stream))) {
  return bool(d.Init(stream));
}

template <class D>
auto NextFrame(D& d, Prefer<1>) -> decltype(d.GetNextFrame()) {
  return d.GetNextFrame();
}
template <class D>
auto NextFrame(D& d, Prefer<0>) -> decltype(d.GetNextSamples()) {
  return d.GetNextSamples();
}

template <class D>
auto Reset(D& d, Prefer<1>) -> decltype(d.Reset()) {
  d.Reset();
}
template <class D>
auto Reset(D& d, Prefer<0>) -> decltype(d.clear_buffer()) {
  d.clear_buffer();
}

}  // namespace shape

// The binding a plug-in derives from. It finds the class's methods by their
// shapes: Open(stream, extra) or Init(stream) (true when usable);
// PutData(block); GetNextFrame() or GetNextSamples(); Reset() or
// clear_buffer(). Close deletes the object. A plug-in hides what differs
// with a member of the same name.
template <class Decoder>
struct Binding : plugintable::ObjectBinding<Decoder> {
  // PutData's answer without a decoder object.
  static constexpr int kPutDataWithoutDecoder = 0;
  // The table's parse entries; null when the plug-in has none.
  static constexpr PFN_PARSE_VIDEO_DATA kParseVideo = nullptr;
  static constexpr PFN_PARSE_AUDIO_DATA kParseAudio = nullptr;

  static bool Open(Decoder& decoder, const StreamInfo* stream, const EXTRA_DATA* extra) {
    return shape::Open(decoder, stream, extra, plugintable::Prefer<1>());
  }
  static int PutData(Decoder& decoder, const MEDIA_BLOCK* block) { return decoder.PutData(block); }
  static MEDIA_FRAME* NextFrame(Decoder& decoder) {
    return shape::NextFrame(decoder, plugintable::Prefer<1>());
  }
  static void Reset(Decoder& decoder) { shape::Reset(decoder, plugintable::Prefer<1>()); }
};

// The payload of a block: the bytes from nDataOffset to nDataEnd. Not valid
// for a null block, a block without buffer or offsets out of order.
struct Payload {
  explicit Payload(const MEDIA_BLOCK* block)
      : valid(block && block->pBuffer && block->nDataOffset >= 0 &&
              block->nDataEnd >= block->nDataOffset),
        data(valid ? block->pBuffer + block->nDataOffset : nullptr),
        size(valid ? block->nDataEnd - block->nDataOffset : 0) {}
  bool valid;
  const unsigned char* data;
  int size;
};

// The entry points of the table and the exports, and what each gives
// without a stream or object: Init null, PutData the binding's
// kPutDataWithoutDecoder, GetNextFrame null, Reset and Close nothing.
template <class B>
struct Entries {
  using Object = typename B::Object;
  static Object* As(void* decoder) { return static_cast<Object*>(decoder); }

  static void* Init(const StreamInfo* stream, const EXTRA_DATA* extra) {
    if (!stream) return nullptr;
    Object* decoder = B::New();
    if (decoder && !B::Open(*decoder, stream, extra)) {
      delete decoder;
      decoder = nullptr;
    }
    return decoder;
  }
  static int PutData(void* decoder, const MEDIA_BLOCK* block) {
    return decoder ? B::PutData(*As(decoder), block) : B::kPutDataWithoutDecoder;
  }
  static MEDIA_FRAME* NextFrame(void* decoder) {
    return decoder ? B::NextFrame(*As(decoder)) : nullptr;
  }
  static void Reset(void* decoder) {
    if (decoder) B::Reset(*As(decoder));
  }
  static void Close(void* decoder) { delete As(decoder); }
};

struct CodecFormat {
  const wchar_t* name;
  const char* fourcc;
  uint32_t mediaType;  // 2 video, 3 audio
  int32_t priority;
};

template <class B, size_t N>
constexpr plugintable::Table<DECODER_PLUGIN_INFO, N> CodecTable(const CodecFormat (&formats)[N]) {
  return plugintable::MakeTable<DECODER_PLUGIN_INFO>(
      formats, [](DECODER_PLUGIN_INFO& row, const CodecFormat& f) {
        row.dwReserved = f.mediaType;
        row.nPriority = f.priority;
        row.ParseVideoData = B::kParseVideo;
        row.ParseAudioData = B::kParseAudio;
        row.Init = &Entries<B>::Init;
        row.PutData = &Entries<B>::PutData;
        row.GetNextFrame = &Entries<B>::NextFrame;
        row.Reset = &Entries<B>::Reset;
        row.Close = &Entries<B>::Close;
      });
}

// A parse export's answer when the plug-in has no such entry: nothing done.
inline int NoParse() { return 0; }

}  // namespace codecplugin

#define MV_CODEC_PLUGIN(Binding, ...)                                                    \
  namespace {                                                                            \
  constexpr auto g_DecoderList = codecplugin::CodecTable<Binding>({__VA_ARGS__});        \
  }                                                                                      \
  MV_CAPI const DECODER_PLUGIN_INFO* QueryAVPInfoList() { return g_DecoderList.data(); } \
  MV_CAPI void* Init(const StreamInfo* stream, const EXTRA_DATA* extra) {                \
    return codecplugin::Entries<Binding>::Init(stream, extra);                           \
  }                                                                                      \
  MV_CAPI int PutData(void* handle, const MEDIA_BLOCK* block) {                          \
    return codecplugin::Entries<Binding>::PutData(handle, block);                        \
  }                                                                                      \
  MV_CAPI MEDIA_FRAME* GetNextFrame(void* handle) {                                      \
    return codecplugin::Entries<Binding>::NextFrame(handle);                             \
  }                                                                                      \
  MV_CAPI void Reset(void* handle) { codecplugin::Entries<Binding>::Reset(handle); }     \
  MV_CAPI void Close(void* handle) { codecplugin::Entries<Binding>::Close(handle); }

// The exported parse functions run the table's entry; without one they do
// nothing and give 0.
#define MV_CODEC_PARSE_VIDEO_EXPORT(Binding)                                                     \
  MV_CAPI int ParseVideoData(const MEDIA_BLOCK* block, PARSE_CONTEXT* context, xVideoInfo* info, \
                             int* bitrate, int* reserved) {                                      \
    constexpr PFN_PARSE_VIDEO_DATA parse = Binding::kParseVideo;                                 \
    return parse ? parse(block, context, info, bitrate, reserved) : codecplugin::NoParse();      \
  }
#define MV_CODEC_PARSE_AUDIO_EXPORT(Binding)                                                     \
  MV_CAPI int ParseAudioData(const MEDIA_BLOCK* block, PARSE_CONTEXT* context, xAudioInfo* info, \
                             int* bitrate, int* reserved) {                                      \
    constexpr PFN_PARSE_AUDIO_DATA parse = Binding::kParseAudio;                                 \
    return parse ? parse(block, context, info, bitrate, reserved) : codecplugin::NoParse();      \
  }

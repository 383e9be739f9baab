// AC-3 of two and six channels, raw and in VOB and transport stream files:
// the audio decoder object reports what its frames hold, while the media
// description keeps the file's own figures.
#include "DecodeTestSupport.h"

namespace {

struct InfoCase {
  const char* container;  // ffmpeg's format name
  const char* extension;
  int channels;
};

std::string Name(const InfoCase& c) {
  return std::string(c.extension) + "_" + std::to_string(c.channels) + "ch";
}

using AudioInfo = mvtest::FrontFixture;

}  // namespace

TEST_F(AudioInfo, DecoderObjectReportsTheFormatOfItsFrames) {
  MV_NEED_PLUGINS("Decoders/avpAudioAc3", "Spliters/dmpAtscAudio", "Spliters/dmpProgramStream",
                  "Spliters/dmpTransportStream");
  const InfoCase cases[] = {
      {"ac3", "ac3", 2}, {"ac3", "ac3", 6}, {"vob", "vob", 2},
      {"vob", "vob", 6}, {"mpegts", "ts", 2}, {"mpegts", "ts", 6},
  };
  std::vector<std::string> args = {"-f", "lavfi", "-i", "sine=frequency=500:sample_rate=48000:duration=1"};
  std::vector<std::string> paths;
  for (const InfoCase& c : cases) {
    paths.push_back(dir + "/" + Name(c) + "." + c.extension);
    args.insert(args.end(), {"-map", "0:a", "-ac", std::to_string(c.channels), "-c:a", "ac3", "-b:a",
                             c.channels == 6 ? "384k" : "192k", "-f", c.container, paths.back()});
  }
  ASSERT_EQ(mvtest::Ffmpeg(args), 0);

  for (size_t k = 0; k < std::size(cases); ++k) {
    const InfoCase& c = cases[k];
    SCOPED_TRACE(Name(c));
    const std::wstring wpath = mvtest::WidePath(paths[k]);
    MEDIA_FILE_INFO* media = front.GetMediaInfo(wpath.c_str(), 0);
    ASSERT_NE(media, nullptr);
    ASSERT_GE(media->nProgramCount, 1);
    ASSERT_GE(media->pPrograms[0].nAudioCount, 1);
    const int described = media->pPrograms[0].pAudioStreams[0].audioInfo.nChannels;
    front.ReleaseMediaInfo(media);
    // A raw AC-3 file is described with its coded channels.
    if (std::string(c.container) == "ac3") {
      EXPECT_EQ(described, c.channels);
    }

    AudioDecoder* d = front.ADInit(wpath.c_str(), nullptr, nullptr, 0);
    ASSERT_NE(d, nullptr);
    const xAudioInfo* info = d->GetAudioInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->nChannels, 2);
    EXPECT_EQ(info->nBitsPerSample, 16);
    EXPECT_EQ(info->nSampleRate, 48000);
    EXPECT_EQ(info->nBytesPerSecond, 48000 * 2 * 2);
    EXPECT_GT(info->dDuration, 0.0);
    // The stream record describes the frames too.
    ASSERT_NE(d->GetStreamInfo(), nullptr);
    EXPECT_EQ(d->GetStreamInfo()->audioInfo.nChannels, info->nChannels);
    EXPECT_EQ(d->GetStreamInfo()->audioInfo.nBytesPerSecond, info->nBytesPerSecond);

    int frames = 0;
    int64_t bytes = 0;
    for (const MEDIA_FRAME* f = d->GetNextFrame(); f && f->audio.nDataSize > 0 && frames < 10000;
         f = d->GetNextFrame()) {
      ++frames;
      bytes += f->audio.nDataSize;
      ASSERT_EQ(f->audio.nChannels, info->nChannels) << frames;
      ASSERT_EQ(f->audio.nSampleRate, info->nSampleRate) << frames;
      ASSERT_EQ(f->audio.nBitsPerSample, info->nBitsPerSample) << frames;
    }
    EXPECT_GT(frames, 25);
    // The position goes by what was delivered, at the reported byte rate.
    EXPECT_NEAR(d->GetOffset(), double(bytes) / info->nBytesPerSecond, 0.001);
    front.ADRelease(d);

    // Opening a decoder object leaves the description as it was.
    media = front.GetMediaInfo(wpath.c_str(), 0);
    ASSERT_NE(media, nullptr);
    EXPECT_EQ(media->pPrograms[0].pAudioStreams[0].audioInfo.nChannels, described);
    front.ReleaseMediaInfo(media);
  }
}

// AC-3 sound in an AVI comes as one chunk after another, each a whole
// frame or part of one: every frame decodes, as ffmpeg decodes them.
TEST_F(AudioInfo, Ac3InAviDecodesWhole) {
  MV_NEED_PLUGINS("Decoders/avpAudioAc3", "Spliters/dmpRiffVideo", "Decoders/avpVideoMpeg");
  struct AviCase {
    const char* name;
    int channels;
    const char* bitRate;
  };
  const AviCase cases[] = {{"mono_96k", 1, "96k"}, {"stereo_192k", 2, "192k"}};
  for (const AviCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir + "/" + c.name + ".avi";
    ASSERT_EQ(mvtest::Ffmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=2", "-f", "lavfi",
                              "-i", "sine=frequency=700:sample_rate=48000:duration=2", "-c:v", "mpeg2video",
                              "-c:a", "ac3", "-ac", std::to_string(c.channels), "-b:a", c.bitRate, path}),
              0);
    // ffmpeg's decode as 16-bit stereo, as the decoder object hands it out.
    const std::vector<int16_t> reference = mvtest::FfmpegDecodeS16(path, {"-vn", "-ac", "2"});
    ASSERT_FALSE(reference.empty());
    const int64_t expected = int64_t(reference.size() / 2);

    const std::wstring wpath = mvtest::WidePath(path);
    AudioDecoder* d = front.ADInit(wpath.c_str(), nullptr, nullptr, 0);
    ASSERT_NE(d, nullptr);
    int64_t samples = 0;
    int frames = 0;
    for (const MEDIA_FRAME* f = d->GetNextFrame(); f && f->audio.nDataSize > 0 && frames < 10000;
         f = d->GetNextFrame()) {
      ++frames;
      samples += f->audio.nDataSize / 4;
    }
    front.ADRelease(d);
    // Within one frame of 1536 samples.
    EXPECT_NEAR(double(samples), double(expected), 1536.0) << frames << " frames";
  }
}

#pragma once
// Shared pieces of the encoder host tests: a private application folder
// whose plug-ins log into a file the tests read, generated pictures and
// sound written through the EW functions, and ffprobe/dvdauthor checks.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "EncoderHost.h"

namespace enctest {

// An application folder holding everything of the built one, the named
// "Encs" plug-ins only (all of them when empty), and "logsink.dylib".
std::string MakeAppFolder(const std::vector<std::string>& plugins = {});
// The private folder with every plug-in, made once.
const std::string& FullApp();

// The log so far, as ASCII.
std::string LogText();

// The registry over an application folder for one scope.
class Host {
 public:
  explicit Host(const std::string& app = FullApp());
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;
  int ok() const { return m_ok; }

 private:
  std::string m_oldApp;
  int m_ok = 0;
};

// The DVD settings of a title, PAL or NTSC, 4:3 or 16:9.
EncodeParam DvdParam(bool pal, bool wide);

struct Source {
  int frames = 25;
  double audioSeconds = 1.0;
  int whiteFrame = -1;    // this picture is white, all others move
  int64_t toneFrom = -1;  // a tone from this sample on, silence before
  int sampleRate = 48000;
  int channels = 2;
  int audioPiece = 1000;  // samples per audio frame written
};

struct EncodeRun {
  bool created = false;
  int closed = -1;
  std::vector<uint32_t> progress;  // values of code 101
};

// The test picture: moving stripes and a moving box, or white.
void PaintFrame(MEDIA_FRAME* frame, int index, bool white);

// Creates the file with the settings, writes the source and closes it.
EncodeRun EncodeFile(const std::string& path, const EncodeParam& param, const Source& source);

// File names in a folder.
std::vector<std::string> ListFolder(const std::string& folder);

// ffprobe fields of one stream (count: decode it to count frames).
std::map<std::string, std::string> Probe(const std::string& path, const std::string& stream, bool count = false);
int CountStreams(const std::string& path, const std::string& type);

// The first picture whose luma is bright (above 220 on average), and the
// first sample of the first sound stream louder than 3000; -1 for none.
int FirstBrightFrame(const std::string& path, int width, int height);
int64_t FirstLoudSample(const std::string& path);

// The program mux rate of the first MPEG-2 pack header (50 bytes/s units);
// -1 when the file does not begin with one.
int FirstPackMuxRate(const std::string& path);

// dvdauthor -x of one title set with the file; its output in *messages.
int AuthorDvd(const std::string& file, bool pal, bool wide, std::string* messages);

}  // namespace enctest

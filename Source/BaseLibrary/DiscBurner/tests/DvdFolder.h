#pragma once
// Fixtures for the burner tests: a small DVD-Video folder (two 2 s NTSC
// titles authored by dvdauthor) and checks of an image through isoinfo and
// lsdvd.
#include <string>
#include <vector>

namespace mvtest {

// The folder that holds VIDEO_TS, made once per test program; empty when
// ffmpeg or dvdauthor failed.
const std::string& DvdFolder();

// The names of the files in <folder>/VIDEO_TS.
std::vector<std::string> VideoTsFiles(const std::string& folder);

// Whether every file of the folder's VIDEO_TS, read back from the image
// with isoinfo, equals the original; a failure names the file.
bool ImageHoldsFolder(const std::string& image, const std::string& folder, std::string* why);

// The volume id isoinfo -d shows.
std::string ImageVolumeId(const std::string& image);

// The number of titles lsdvd lists for the image, -1 when it cannot open it.
int ImageTitleCount(const std::string& image);

// A folder holding a stand-in "genisoimage" with this shell body, to put
// first on PATH.
std::string StandInImageProgram(const std::string& body);

// Puts a folder first on PATH while it lives.
class PathFirst {
 public:
  explicit PathFirst(const std::string& folder);
  ~PathFirst();

 private:
  std::string m_old;
};

}  // namespace mvtest

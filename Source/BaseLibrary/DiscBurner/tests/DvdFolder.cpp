/*
 * Builds a small DVD-Video fixture for the burner tests and inspects disc images through external
 * tools. MakeDvdFolder renders two 2-second NTSC clips with ffmpeg, writes a dvdauthor XML that
 * makes each clip a title, and authors them into dir/out. DvdFolder runs it once per process, so
 * every caller shares one folder, or one empty string on failure. ImageHoldsFolder, ImageVolumeId
 * and ImageTitleCount read an image back with isoinfo and lsdvd. StandInImageProgram and PathFirst
 * work together so a test can run its own genisoimage script, found first on PATH while the guard
 * lives.
 */
#include "DvdFolder.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "TestFiles.h"

namespace mvtest {
namespace {

std::string MakeDvdFolder() {
  const std::string dir = MakeTempDir("dvd");
  for (const char* clip : {"a", "b"}) {
    const int rc = RunProgram({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                               "testsrc=size=720x480:rate=30000/1001:duration=2", "-f", "lavfi", "-i",
                               "sine=frequency=440:duration=2", "-target", "ntsc-dvd", "-b:v", "1500k",
                               dir + "/" + clip + ".mpg"});
    // A failed encode returns empty, and DvdFolder keeps that empty result for the rest of the
    // program.
    if (rc != 0) return "";
  }
  const std::string xml = dir + "/dvd.xml";
  WriteFile(xml,
            "<dvdauthor dest=\"" + dir + "/out\">\n <vmgm />\n <titleset>\n  <titles>\n"
            "   <video format=\"ntsc\" />\n"
            "   <pgc><vob file=\"" + dir + "/a.mpg\" /></pgc>\n"
            "   <pgc><vob file=\"" + dir + "/b.mpg\" /></pgc>\n"
            "  </titles>\n </titleset>\n</dvdauthor>\n");
  // The table of contents of a disc without menus takes its format from here.
  setenv("VIDEO_FORMAT", "NTSC", 1);
  int status = 0;
  RunAndCaptureAll({"dvdauthor", "-x", xml}, &status);
  // The captured dvdauthor output is discarded; only its exit status decides success.
  if (status != 0) return "";
  return dir + "/out";
}

}  // namespace

const std::string& DvdFolder() {
  // The static is initialised on the first call only, so a failed build is never retried.
  static const std::string folder = MakeDvdFolder();
  return folder;
}

std::vector<std::string> VideoTsFiles(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  // With the error_code overload, a missing VIDEO_TS leaves ec set instead of throwing, and the
  // list stays empty.
  for (const auto& entry : std::filesystem::directory_iterator(folder + "/VIDEO_TS", ec)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration order is unspecified, so sorting gives callers a fixed order.
  std::sort(names.begin(), names.end());
  return names;
}

bool ImageHoldsFolder(const std::string& image, const std::string& folder, std::string* why) {
  const std::vector<std::string> names = VideoTsFiles(folder);
  if (names.empty()) {
    *why = "no files in " + folder;
    return false;
  }
  for (const std::string& name : names) {
    // Each file is extracted into a fresh temporary directory, so copies never collide; ";1" is
    // the ISO 9660 version suffix isoinfo expects in the path.
    const std::string copy = MakeTempDir("x") + "/" + name;
    // A failed extraction and differing contents produce the same message.
    if (RunProgram({"isoinfo", "-i", image, "-x", "/VIDEO_TS/" + name + ";1"}, copy) != 0 ||
        ReadFile(copy) != ReadFile(folder + "/VIDEO_TS/" + name)) {
      *why = name + " differs";
      return false;
    }
  }
  return true;
}

std::string ImageVolumeId(const std::string& image) {
  const std::string text = RunAndCapture({"isoinfo", "-d", "-i", image});
  const std::string key = "Volume id: ";
  const size_t at = text.find(key);
  if (at == std::string::npos) return "";
  // If no newline follows, end is npos and substr takes the rest of the text.
  const size_t end = text.find('\n', at);
  return text.substr(at + key.size(), end - at - key.size());
}

int ImageTitleCount(const std::string& image) {
  int status = 0;
  const std::string text = RunAndCaptureAll({"lsdvd", image}, &status);
  if (status != 0) return -1;
  int titles = 0;
  // "Disc Title: " names the disc; each title has a line of its own.
  for (size_t at = text.find("\nTitle: "); at != std::string::npos; at = text.find("\nTitle: ", at + 1)) {
    ++titles;
  }
  return titles;
}

std::string StandInImageProgram(const std::string& body) {
  const std::string dir = MakeTempDir("path");
  const std::string path = dir + "/genisoimage";
  WriteFile(path, "#!/bin/sh\n" + body + "\n");
  // Mode 0755 makes the script executable, so a PATH lookup can run it.
  chmod(path.c_str(), 0755);
  return dir;
}

PathFirst::PathFirst(const std::string& folder) {
  const char* old = getenv("PATH");
  // When PATH is unset, the fallback becomes both the tail of the new PATH and what the destructor
  // restores, so PATH stays set afterwards.
  m_old = old ? old : "/usr/bin:/bin";
  setenv("PATH", (folder + ":" + m_old).c_str(), 1);
}

PathFirst::~PathFirst() { setenv("PATH", m_old.c_str(), 1); }

}  // namespace mvtest

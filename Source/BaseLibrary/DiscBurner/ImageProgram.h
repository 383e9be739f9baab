#pragma once
// The image program of the application folder (`mkisofs`), run with an
// argument list: once for the image's size, once writing the image to a pipe.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace discburner {

// -dvd-video, -V label when there is one, the folder.
std::vector<std::string> ImageArguments(const std::string& label, const std::string& folder);

// The size the image will have in bytes (2048-byte extents from a
// -print-size run), or -1.
int64_t ImageSize(const std::vector<std::string>& arguments);

// Starts the program writing the image to its standard output, the read end
// of a pipe (close-on-exec) handed back in readFd. False when it did not start.
bool StartImage(const std::vector<std::string>& arguments, pid_t* pid, int* readFd);

// Waits for the program (after stopping it when stop is set); true when it
// exited with status 0.
bool EndImage(pid_t pid, bool stop);

}  // namespace discburner

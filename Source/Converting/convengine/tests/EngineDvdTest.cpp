// Pictures of several kinds converted into DVD titles through the decode
// front, the effect processors and the engine, checked with ffprobe and
// dvdauthor.
#include "EngineTestSupport.h"

using namespace convtest;

namespace {

// Runs one conversion for each SourceCase listed in the instantiation below.
class Sources : public EngineFixture, public testing::WithParamInterface<SourceCase> {};

TEST_P(Sources, BecomeDvdTitles) {
  // A non-empty `missing` skips the test instead of failing it.
  if (!missing.empty()) GTEST_SKIP() << missing << " is not built yet";
  ConvertToTitle(GetParam());
}

// Each case gives its name, its PAL and wide flags, the picture arguments and empty sound
// arguments, so the sound comes from the picture file. The VGA and 720p cases have no -target, so
// the conversion must produce the DVD size and rate of the chosen norm. For example,
// Vga2997IntoPal must produce 720x576 at 25/1 from a 640x480 source at 30000/1001.
INSTANTIATE_TEST_SUITE_P(
    Engine, Sources,
    testing::Values(
        SourceCase{"PalDvd", true, false,
                   Plus(Lavfi("testsrc2=s=720x576:r=25:d=10", "sine=f=440:r=48000:d=10"),
                        {"-target", "pal-dvd", "-b:v", "2M", "-aspect", "4:3"}),
                   {}},
        SourceCase{"NtscDvd", false, true,
                   Plus(Lavfi("testsrc2=s=720x480:r=30000/1001:d=10", "sine=f=440:r=48000:d=10"),
                        {"-target", "ntsc-dvd", "-b:v", "2M", "-aspect", "16:9"}),
                   {}},
        SourceCase{"Vga2997IntoNtsc", false, false,
                   Plus(Lavfi("testsrc2=s=640x480:r=30000/1001:d=10", "sine=f=440:r=48000:d=10"), kVobArgs), {}},
        SourceCase{"Vga2997IntoPal", true, false,
                   Plus(Lavfi("testsrc2=s=640x480:r=30000/1001:d=10", "sine=f=440:r=48000:d=10"), kVobArgs), {}},
        SourceCase{"Hd720p25", true, true,
                   Plus(Lavfi("testsrc2=s=1280x720:r=25:d=10", "sine=f=440:r=48000:d=10"), kVobArgs), {}}),
    [](const testing::TestParamInfo<SourceCase>& i) { return std::string(i.param.name); });

}  // namespace

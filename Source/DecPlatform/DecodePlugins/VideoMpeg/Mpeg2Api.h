#pragma once
// libmpeg2's C interface (its header carries no C++ linkage of its own).
#include <cstdint>
extern "C" {
#include <mpeg2.h>
}

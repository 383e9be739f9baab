#include "MediaInfo.h"

#include "FileEx.h"

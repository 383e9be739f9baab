#pragma once
// Inside the task list: the merge sources built from all tasks.
#include <vector>

#include "TaskList.h"

VideoDecoder* CreateMergeVideoSliderDecoder(std::vector<TaskItem>& tasks);
AudioDecoder* CreateMergeAudioSliderDecoder(std::vector<TaskItem>& tasks);

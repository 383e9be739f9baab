#pragma once
// Where the main window opens on a screen of a given size.
#include <QRect>
#include <QSize>

// The window's smallest size.
constexpr int kMainMinWidth = 782;
constexpr int kMainMinHeight = 555;

// The screen's proportions at a fraction of its width (two thirds, three
// quarters or five sixths by the width), never taller than 4:3, centred;
// 782 x 555 on screens up to 999 wide. The screen's origin is not added,
// and the minimum size is left to the window.
QRect MainStartGeometry(QSize screen);

// SPDX-License-Identifier: GPL-2.0-or-later
// Writes an RGB image as a PNG file.
#pragma once

#include <cstdio>
#include <string>

#include "platform/display.h"

namespace hosts {

// The image is written as shown, 0xRRGGBB pixels to 8-bit RGB; false on failure.
bool WritePng(const std::string& path, const platform::DisplayImage& image);
// The same into an open file, which the caller closes (and so knows whether all was written).
bool WritePng(std::FILE* file, const platform::DisplayImage& image);

}  // namespace hosts

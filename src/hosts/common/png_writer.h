// SPDX-License-Identifier: GPL-2.0-or-later
// Writes an RGB image as a PNG file.
#pragma once

#include <string>

#include "platform/display.h"

namespace hosts {

// The image is written as shown, 0xRRGGBB pixels to 8-bit RGB; false on failure.
bool WritePng(const std::string& path, const platform::DisplayImage& image);

}  // namespace hosts

#pragma once
// Writes an ARGB picture as a PNG file (through a temporary file in the target folder, renamed on
// success, so a failed write leaves any earlier file as it was).
#include <string>

#include "TMBError.h"
#include "TMDGraphicsRenderer.h"

class TMJPngWriter {
public:
    // False with an error naming the file when it cannot be written (or names a folder).
    static bool writePicture(const TMDGraphicsRenderer::Picture& picture, const std::string& path, TMBErrorRef* error);
};

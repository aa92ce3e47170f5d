/*
 * Reorders a rendered ARGB picture into RGBA bytes and has libpng's simplified API encode them
 * into a temporary file beside the target, which a rename then puts in place. Each failing step
 * reports an error that begins with the given path.
 */
#include "TMJPngWriter.h"

#include <cstring>
#include <filesystem>
#include <png.h>
#include <unistd.h>

#include "TMBFormat.h"
#include "TMBShared.h"

namespace fs = std::filesystem;

bool TMJPngWriter::writePicture(const TMDGraphicsRenderer::Picture& picture, const std::string& path, TMBErrorRef* error) {
    std::error_code code;
    if (fs::is_directory(path, code))
        return TMBShared::returnError(error, TMBFormat("%@: is a folder, give a file name for the picture", path));
    std::vector<uint8_t> rgba(picture.pixels.size() * 4);
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        // Alpha sits in the top byte of a pixel, while PNG_FORMAT_RGBA wants the bytes in memory
        // as R, G, B, A: 0x80FF2010 becomes FF 20 10 80.
        uint32_t argb = picture.pixels[i];
        rgba[4 * i] = uint8_t(argb >> 16);
        rgba[4 * i + 1] = uint8_t(argb >> 8);
        rgba[4 * i + 2] = uint8_t(argb);
        rgba[4 * i + 3] = uint8_t(argb >> 24);
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = picture.width;
    image.height = picture.height;
    image.format = PNG_FORMAT_RGBA;
    fs::path target(path);
    fs::path temporary = target.parent_path() / TMBFormat(".%@.%ld.tmp", target.filename().string(), long(getpid()));
    // A row stride of 0 tells libpng that the rows are packed, so pixels must hold at least width
    // times height entries.
    if (!png_image_write_to_file(&image, temporary.c_str(), 0, rgba.data(), 0, nullptr)) {
        std::string reason = image.message;
        fs::remove(temporary, code);
        return TMBShared::returnError(error, TMBFormat("%@: the picture could not be written (%@)", path, reason));
    }
    fs::rename(temporary, target, code);
    if (code) {
        fs::remove(temporary, code);
        return TMBShared::returnError(error, TMBFormat("%@: the picture could not be written", path));
    }
    return true;
}

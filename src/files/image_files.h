#pragma once
// Reading and writing planes as PNG, BMP and JPEG files.
//
// Pixel bytes pass through unchanged in both directions: the PNG red sample is byte 2 of a pixel,
// green byte 1, blue byte 0, so a working value (byte 0 most significant) survives a round trip.
// No gamma or colour transform is applied, and no chunk that changes the meaning of the samples
// (gAMA, sRGB, iCCP, cHRM) is written. Files of working values must be 8-bit RGB PNG; plain
// pictures may also be grey, palette, alpha or 16-bit PNG and uncompressed 8-, 24- or 32-bit
// BMP, and become 8-bit RGB. Anything else is refused with a message.
//
// Readers change their destination only on success. Writers build the whole file in memory and
// put it in place by writing a temporary file beside it and renaming it, so a failed save leaves
// the previous file.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "imaging/plane.h"

namespace taviron {

// Outcome of reading or writing a file: ok, or a message naming the file and the reason.
struct IoResult {
    bool ok = true;
    std::string message;

    static IoResult success() { return {}; }
    static IoResult failure(std::string text) { return {false, std::move(text)}; }
};

// Largest width or height accepted from a file; keeps a lying header from asking for gigabytes.
constexpr int MaxFileImageSide = 16384;
// Largest file read into memory.
constexpr size_t MaxImageFileBytes = size_t(256) << 20;

// --- files
// ----------------------------------------------------------------------------------------

IoResult readFileBytes(const std::filesystem::path& fn, std::vector<uint8_t>& out);
// Writes bytes to a temporary file in the target folder, flushes it and renames it over fn.
IoResult writeFileAtomically(const std::filesystem::path& fn, const std::vector<uint8_t>& bytes);

// Message about a file: the name in quotes, a colon and the reason.
std::string fileMessage(const std::filesystem::path& fn, std::string_view reason);

// The extension of fn with its dot, in upper case (".PNG"); empty when fn has none. File kinds
// are told apart by it whatever case the operator typed.
std::string upperExtension(const std::filesystem::path& fn);

// Fails unless the plane has the camera's size 1280 × 1024 (the message names fn when given).
IoResult requireCameraSize(const Plane& p, const std::filesystem::path& fn = {});

// --- PNG
// ------------------------------------------------------------------------------------------

// What a PNG's samples are to the reader. Working values (containers, NUBRA and zero images)
// are 8-bit RGB and pass unchanged; anything else is refused. A picture may also be grey, a
// palette, carry alpha or 16-bit samples: it becomes 8-bit RGB (grey copied into all three
// bytes, palette entries looked up, alpha dropped, 16-bit samples cut to their high byte).
enum class PngSamples { WorkingValues, Picture };

// Decodes a PNG (interlaced or not) from memory into out, resized to the image size.
IoResult decodePng(const uint8_t* data, size_t size, Plane& out,
                   PngSamples samples = PngSamples::WorkingValues);
// Encodes the plane as an 8-bit RGB PNG.
IoResult encodePng(const Plane& p, std::vector<uint8_t>& out);

// Reads a PNG file into abmp, resizing it to the image size; working values pass unchanged.
IoResult LoadBmpAsPng(Plane& abmp, const std::filesystem::path& fn,
                      PngSamples samples = PngSamples::WorkingValues);
// Reads a PNG picture (the Load command's plain pictures) into abmp as 8-bit RGB.
IoResult LoadPngPicture(Plane& abmp, const std::filesystem::path& fn);
// Writes abmp as an 8-bit RGB PNG file.
IoResult SaveBmpAsPNG(const Plane& abmp, const std::filesystem::path& fn);

// --- BMP
// ------------------------------------------------------------------------------------------

// Decodes an uncompressed 8-bit (colour table), 24-bit or 32-bit (fourth byte dropped) BMP,
// bottom-up or top-down rows, from memory into 8-bit RGB.
IoResult decodeBmp(const uint8_t* data, size_t size, Plane& out);
// Encodes the plane as a bottom-up 24-bit BMP with a 40-byte info header.
std::vector<uint8_t> encodeBmp(const Plane& p);

IoResult LoadBmpFile(Plane& abmp, const std::filesystem::path& fn);
IoResult SaveBmpFile(const Plane& abmp, const std::filesystem::path& fn);

// --- JPEG
// -----------------------------------------------------------------------------------------

constexpr int JpegQuality = 75;

// Encodes the plane as a baseline JPEG with the accurate integer transform.
IoResult encodeJpeg(const Plane& p, int quality, std::vector<uint8_t>& out);
IoResult SaveJpegFile(const Plane& abmp, const std::filesystem::path& fn,
                      int quality = JpegQuality);

} // namespace taviron

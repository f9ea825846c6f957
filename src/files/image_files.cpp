/*
 * Turns planes into PNG, BMP and JPEG bytes and back, and moves those bytes between memory and
 * disk. Loaders read the whole file with readFileBytes, decode from memory and put the file name
 * in front of any message. Savers encode into a vector and hand it to writeFileAtomically. PNG
 * decoding tries decodeRgbPngQuick first and falls back to libpng. libpng and libjpeg report
 * errors by longjmp back to a setjmp, landing in per-call job objects whose destructors free the
 * library state.
 */
#include "files/image_files.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include "files/png_fast.h"
#include "fsio/atomic_file.h"

namespace taviron {

namespace {

IoResult fileFailure(const std::filesystem::path& fn, const std::string& reason) {
    return IoResult::failure(fileMessage(fn, reason));
}

// Little-endian reads, the byte order of BMP header fields; p must have four (or two) readable
// bytes.
uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t le16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}
// Little-endian writes into a vector that is already sized; at + 3 (or at + 1) must be inside it.
void put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i)
        v[at + i] = uint8_t(x >> (8 * i));
}
void put16(std::vector<uint8_t>& v, size_t at, uint16_t x) {
    v[at] = uint8_t(x);
    v[at + 1] = uint8_t(x >> 8);
}

// What the first bytes of a file that is not a PNG look like, for a helpful message.
std::string notPngReason(const uint8_t* data, size_t size) {
    // FF D8 FF opens a JPEG file and "BM" a BMP, so a file picked with the wrong kind gets a
    // message naming what it is.
    if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
        return "this is a JPEG picture, not a PNG file";
    if (size >= 2 && data[0] == 'B' && data[1] == 'M') return "this is a BMP file, not a PNG file";
    return "not a PNG file";
}

// --- libpng plumbing
// ------------------------------------------------------------------------------ libpng reports
// errors by longjmp. Everything touched after setjmp lives in the job object of the caller, and no
// C++ object with a destructor is created between setjmp and a possible longjmp inside libpng, so
// the jump skips only libpng's own frames.

constexpr size_t MaxAncillaryChunkBytes = size_t(1) << 20;

// State of one libpng read. The read callback reaches data, size and pos through the io pointer,
// and pngError fills error through the error pointer. The destructor frees the libpng structs
// whichever way the read ends.
struct PngReadJob {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t pos = 0;
    png_structp png = nullptr;
    png_infop info = nullptr;
    char error[200] = {};
    std::string refusal; // the file is a valid PNG of a kind we do not read
    PngSamples samples = PngSamples::WorkingValues;
    Plane plane;
    std::vector<png_bytep> rows;

    ~PngReadJob() {
        if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
};

// Copies the message into the job's 200-byte buffer (cut to fit, always terminated) and jumps back
// to the setjmp in runPngRead or runPngWrite, which then returns false.
void pngError(png_structp png, png_const_charp msg) {
    auto* err = static_cast<char*>(png_get_error_ptr(png));
    std::snprintf(err, 200, "%s", msg);
    png_longjmp(png, 1);
}
void pngWarning(png_structp, png_const_charp) {}

// Serves libpng from the file in memory. A request past the end raises a libpng error instead of
// reading beyond data. pos only grows by n ≤ size - pos, so size - pos cannot wrap.
void pngReadFromMemory(png_structp png, png_bytep out, size_t n) {
    auto* job = static_cast<PngReadJob*>(png_get_io_ptr(png));
    if (n > job->size - job->pos) png_error(png, "the file ends too early (truncated)");
    std::memcpy(out, job->data + job->pos, n);
    job->pos += n;
}

std::string colourTypeName(int ct) {
    switch (ct) {
    case PNG_COLOR_TYPE_GRAY:
        return "grey";
    case PNG_COLOR_TYPE_PALETTE:
        return "palette";
    case PNG_COLOR_TYPE_RGB:
        return "RGB";
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return "RGB with alpha";
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return "grey with alpha";
    default:
        return "unknown colour type";
    }
}

// Walks the chunk list up to IEND: every chunk must fit into the file. libpng allocates and
// clears the buffer of a text chunk before reading it, so a tiny file declaring a 2 GB chunk
// would otherwise cost 2 GB of memory before it is found to be short.
bool chunksFitTheFile(const uint8_t* data, size_t size) {
    // Starts after the 8-byte signature. Each chunk is length (4), type (4), data (len) and CRC
    // (4): 12 bytes besides its data. Example: IHDR at 8 with len 13 puts the next chunk at 8 + 13
    // + 12 = 33.
    size_t pos = 8;
    while (true) {
        // A file with no IEND runs out of room here. pos never passes size, because the test below
        // keeps pos + len + 12 ≤ size.
        if (size - pos < 12) return false;
        const size_t len = size_t(data[pos]) << 24 | size_t(data[pos + 1]) << 16 |
                           size_t(data[pos + 2]) << 8 | size_t(data[pos + 3]);
        // 0x7FFFFFFF is the largest chunk length PNG allows; the second test rejects a chunk
        // reaching past the end of the file.
        if (len > 0x7FFFFFFF || len > size - pos - 12) return false;
        if (std::memcmp(data + pos + 4, "IEND", 4) == 0) return true;
        pos += len + 12;
    }
}

// Returns true when the image was read into job.plane.
bool runPngRead(PngReadJob& job) {
    // setjmp returns nonzero when pngError jumps back. Everything libpng allocated stays reachable
    // from job, so the caller's destructor frees it.
    if (setjmp(png_jmpbuf(job.png))) return false;
    png_set_read_fn(job.png, &job, pngReadFromMemory);
    // A width or height over MaxFileImageSide makes png_read_info raise an error.
    png_set_user_limits(job.png, MaxFileImageSide, MaxFileImageSide);
    // Ancillary chunks are never used; this bounds what decompressing one may allocate.
    png_set_chunk_malloc_max(job.png, MaxAncillaryChunkBytes);
    // Caps at 64 the number of ancillary chunks libpng keeps in memory.
    png_set_chunk_cache_max(job.png, 64);
    png_read_info(job.png, job.info);

    png_uint_32 w = 0, h = 0;
    int depth = 0, ctype = 0, interlace = 0;
    png_get_IHDR(job.png, job.info, &w, &h, &depth, &ctype, &interlace, nullptr, nullptr);
    // Bytes per row in the file's own format, taken before any transform, for the size test below.
    // Example: a 1280-pixel 8-bit RGB row is 3840 bytes.
    const size_t fileRowBytes = png_get_rowbytes(job.png, job.info);
    // 8-bit RGB files that the quick path turned down (interlaced ones, for instance) arrive here
    // too, and they need only the BGR order.
    if (ctype != PNG_COLOR_TYPE_RGB || depth != 8) {
        if (job.samples != PngSamples::Picture) {
            job.refusal = std::string("a ") + std::to_string(depth) + "-bit " +
                          colourTypeName(ctype) +
                          " PNG; only 8-bit RGB PNG files without alpha are read";
            return false;
        }
        // A picture becomes 8-bit RGB. No gamma or colour handling: grey levels and palette
        // colours arrive as stored.
        if (ctype == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(job.png);
        if (ctype == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(job.png);
        if (ctype == PNG_COLOR_TYPE_GRAY || ctype == PNG_COLOR_TYPE_GRAY_ALPHA)
            png_set_gray_to_rgb(job.png);
        // 16-bit samples keep their high byte.
        if (depth == 16) png_set_strip_16(job.png);
        if (ctype & PNG_COLOR_MASK_ALPHA) png_set_strip_alpha(job.png);
    }
    // PNG stores R, G, B; a plane pixel is B, G, R.
    png_set_bgr(job.png);
    // With interlace handling on, png_read_image merges the passes, so every row pointer receives
    // complete rows.
    if (interlace != PNG_INTERLACE_NONE) png_set_interlace_handling(job.png);
    png_read_update_info(job.png, job.info);
    // The plane rows below are sized for 3 bytes per pixel. A layout the transforms above did not
    // bring to that is refused before libpng writes into them.
    if (png_get_rowbytes(job.png, job.info) != size_t(w) * 3) {
        job.refusal = "unexpected PNG row layout";
        return false;
    }
    // Deflate cannot expand data more than about 1032 times; a header asking for more pixels
    // than that is a lie, and refusing it early spares a huge allocation.
    if ((fileRowBytes + 1) * h / 1032 > job.size) {
        job.refusal = "damaged PNG file: the header promises more pixels than the file holds";
        return false;
    }
    // libpng writes each decoded row straight into the plane through these pointers.
    job.plane.resize(int(w), int(h));
    job.rows.resize(h);
    for (png_uint_32 y = 0; y < h; ++y)
        job.rows[y] = job.plane.row(int(y));
    png_read_image(job.png, job.rows.data());
    // Reads the chunks after the image up to IEND, so damage there also fails the read.
    png_read_end(job.png, nullptr);
    return true;
}

// State of one libpng write. out points at the caller's vector, and rows at the plane's rows. The
// destructor frees the libpng structs.
struct PngWriteJob {
    png_structp png = nullptr;
    png_infop info = nullptr;
    char error[200] = {};
    std::vector<uint8_t>* out = nullptr;
    bool outOfMemory = false;
    std::vector<png_bytep> rows;

    ~PngWriteJob() {
        if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
    }
};

// bad_alloc is caught rather than left to cross libpng's C frames. png_error is called only after
// the catch block has ended, so the longjmp never leaves from inside a handler.
void pngWriteToMemory(png_structp png, png_bytep data, size_t n) {
    auto* job = static_cast<PngWriteJob*>(png_get_io_ptr(png));
    try {
        job->out->insert(job->out->end(), data, data + n);
    } catch (const std::bad_alloc&) {
        job->outOfMemory = true;
    }
    if (job->outOfMemory) png_error(png, "out of memory");
}
void pngFlush(png_structp) {}

bool runPngWrite(PngWriteJob& job, const Plane& p) {
    // Same pattern as runPngRead: an error jumps back here and job's destructor cleans up.
    if (setjmp(png_jmpbuf(job.png))) return false;
    png_set_write_fn(job.png, &job, pngWriteToMemory, pngFlush);
    // Camera values are noisy: run-length deflate after the "up" filter writes files within a
    // few percent of the default settings (level 6, adaptive filters) about ten times faster.
    png_set_filter(job.png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_set_compression_strategy(job.png, Z_RLE);
    // Always 8-bit RGB and not interlaced. png_set_bgr after png_write_info makes libpng take B,
    // G, R plane pixels and store them as R, G, B.
    png_set_IHDR(job.png, job.info, png_uint_32(p.width()), png_uint_32(p.height()), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(job.png, job.info);
    png_set_bgr(job.png);
    png_write_image(job.png, job.rows.data());
    png_write_end(job.png, nullptr);
    return true;
}

// --- libjpeg plumbing
// -----------------------------------------------------------------------------

struct JpegErrorMgr {
    // pub must stay first: libjpeg passes back a pointer to it, and jpegErrorExit casts that
    // pointer to the whole JpegErrorMgr.
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX] = {};
};

// libjpeg calls this on a fatal error. Formatting the message and jumping to the setjmp in
// runJpegWrite replaces the standard handler, which ends the process.
void jpegErrorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<JpegErrorMgr*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}
void jpegOutputMessage(j_common_ptr) {}

// Owns the compressor and the output buffer that jpeg_mem_dest allocates and grows. created tells
// the destructor whether jpeg_create_compress was reached.
struct JpegJob {
    jpeg_compress_struct cinfo{};
    JpegErrorMgr err{};
    unsigned char* buffer = nullptr;
    unsigned long bufferSize = 0;
    bool created = false;

    ~JpegJob() {
        if (created) jpeg_destroy_compress(&cinfo);
        std::free(buffer);
    }
};

bool runJpegWrite(JpegJob& job, const Plane& p, int quality) {
    job.cinfo.err = jpeg_std_error(&job.err.pub);
    job.err.pub.error_exit = jpegErrorExit;
    job.err.pub.output_message = jpegOutputMessage;
    // The error manager is installed before setjmp and jpeg_create_compress, so a failure during
    // creation also jumps back here.
    if (setjmp(job.err.jump)) return false;
    jpeg_create_compress(&job.cinfo);
    job.created = true;
    jpeg_mem_dest(&job.cinfo, &job.buffer, &job.bufferSize);
    job.cinfo.image_width = JDIMENSION(p.width());
    job.cinfo.image_height = JDIMENSION(p.height());
    job.cinfo.input_components = 3;
    // The plane's B, G, R pixels are read as they are, so no swap is needed.
    job.cinfo.in_color_space = JCS_EXT_BGR;
    // jpeg_set_defaults derives its settings from in_color_space, so it must follow that line;
    // jpeg_set_quality then scales the quantization tables.
    jpeg_set_defaults(&job.cinfo);
    jpeg_set_quality(&job.cinfo, quality, TRUE);
    job.cinfo.dct_method = JDCT_ISLOW; // the accurate transform: best quality
    job.cinfo.optimize_coding = TRUE;
    jpeg_start_compress(&job.cinfo, TRUE);
    // Each jpeg_write_scanlines call advances next_scanline by one row.
    while (job.cinfo.next_scanline < job.cinfo.image_height) {
        // libjpeg does not write through the row pointer; its API just lacks const.
        JSAMPROW row = const_cast<JSAMPROW>(p.row(int(job.cinfo.next_scanline)));
        jpeg_write_scanlines(&job.cinfo, &row, 1);
    }
    jpeg_finish_compress(&job.cinfo);
    return true;
}

} // namespace

// --- files
// ----------------------------------------------------------------------------------------

std::string fileMessage(const std::filesystem::path& fn, std::string_view reason) {
    // Example: fn "a.png" and reason "the file is empty" give "a.png": the file is empty, with the
    // name in double quotes.
    std::string m = "\"";
    m += fn.string();
    m += "\": ";
    m += reason;
    return m;
}

// Example: "scan.png" gives ".PNG". Characters go through unsigned char, because toupper is
// undefined for negative values.
std::string upperExtension(const std::filesystem::path& fn) {
    std::string e = fn.extension().string();
    for (char& ch : e)
        ch = char(std::toupper(static_cast<unsigned char>(ch)));
    return e;
}

IoResult readFileBytes(const std::filesystem::path& fn, std::vector<uint8_t>& out) {
    std::error_code ec;
    // The error_code overloads throw nothing. A failed status and a missing file both report that
    // the file does not exist.
    auto st = std::filesystem::status(fn, ec);
    if (ec || !std::filesystem::exists(st)) return fileFailure(fn, "the file does not exist");
    if (!std::filesystem::is_regular_file(st)) return fileFailure(fn, "not a regular file");
    // fclose runs on every return path once the file is open.
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(fn.c_str(), "rb"), &std::fclose);
    if (!f) return fileFailure(fn, std::string("cannot open: ") + std::strerror(errno));
    std::vector<uint8_t> bytes;
    // One allocation for the size the file has now; the loop below still stops at the end it
    // finds, so a file that changes meanwhile reads as it is.
    if (const auto size = std::filesystem::file_size(fn, ec); !ec)
        bytes.reserve(size_t(std::min<uintmax_t>(size, MaxImageFileBytes)));
    // Reads in 64 KB pieces into a buffer on the stack.
    uint8_t chunk[1 << 16];
    size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, f.get())) > 0) {
        // Checked before appending, so bytes never exceeds MaxImageFileBytes (256 MB). A longer
        // file fails as soon as a piece would cross that size.
        if (bytes.size() + n > MaxImageFileBytes) return fileFailure(fn, "the file is too large");
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    if (std::ferror(f.get())) return fileFailure(fn, "read error");
    // Emptiness is judged by the bytes actually read, whatever size the file reported.
    if (bytes.empty()) return fileFailure(fn, "the file is empty");
    // out changes only here, on success.
    out = std::move(bytes);
    return IoResult::success();
}

IoResult writeFileAtomically(const std::filesystem::path& fn, const std::vector<uint8_t>& bytes) {
    const FsResult r = writeFileAtomic(fn.string(), bytes.data(), bytes.size());
    return r.ok ? IoResult::success() : fileFailure(fn, r.reason);
}

IoResult requireCameraSize(const Plane& p, const std::filesystem::path& fn) {
    if (p.width() == ImWidth && p.height() == ImHeight) return IoResult::success();
    std::string reason = std::string("the image is ") + std::to_string(p.width()) + " x " +
                         std::to_string(p.height()) + " pixels; only " + std::to_string(ImWidth) +
                         " x " + std::to_string(ImHeight) + " pixel images are loaded";
    // With no name given (decodeNbr, for one), the message carries only the reason.
    return fn.empty() ? IoResult::failure(reason) : fileFailure(fn, reason);
}

// --- PNG
// ------------------------------------------------------------------------------------------

IoResult decodePng(const uint8_t* data, size_t size, Plane& out, PngSamples samples) {
    // The order of checks gives the most specific message: empty, then wrong kind, then truncated.
    if (size == 0) return IoResult::failure("the file is empty");
    if (size < 8 || png_sig_cmp(data, 0, 8) != 0)
        return IoResult::failure(notPngReason(data, size));
    if (!chunksFitTheFile(data, size))
        return IoResult::failure("damaged PNG file: the file ends too early (truncated)");
    // The quick path writes out only when it fully decodes a file. Otherwise out is untouched and
    // libpng tries again, and libpng's messages explain any refusal.
    if (decodeRgbPngQuick(data, size, out)) return IoResult::success();
    PngReadJob job;
    job.data = data;
    job.size = size;
    job.samples = samples;
    // job.error becomes the error pointer that pngError writes into.
    job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, job.error, pngError, pngWarning);
    if (!job.png) return IoResult::failure("out of memory");
    job.info = png_create_info_struct(job.png);
    if (!job.info) return IoResult::failure("out of memory");
    if (!runPngRead(job)) {
        // A refusal means a readable PNG of a kind not accepted; anything else is reported as
        // damage.
        if (!job.refusal.empty()) return IoResult::failure(job.refusal);
        return IoResult::failure(std::string("damaged PNG file: ") + job.error);
    }
    out = std::move(job.plane);
    return IoResult::success();
}

IoResult encodePng(const Plane& p, std::vector<uint8_t>& out) {
    if (p.empty()) return IoResult::failure("there is no image to write");
    PngWriteJob job;
    std::vector<uint8_t> bytes;
    // Room for the raw pixels plus an eighth plus 1024 bytes, so the write callback seldom
    // reallocates.
    bytes.reserve(p.byteSize() + p.byteSize() / 8 + 1024);
    job.out = &bytes;
    job.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, job.error, pngError, pngWarning);
    if (!job.png) return IoResult::failure("out of memory");
    job.info = png_create_info_struct(job.png);
    if (!job.info) return IoResult::failure("out of memory");
    job.rows.resize(size_t(p.height()));
    for (int y = 0; y < p.height(); ++y)
        job.rows[size_t(y)] = const_cast<png_bytep>(p.row(y));
    if (!runPngWrite(job, p)) return IoResult::failure(std::string("PNG encoder: ") + job.error);
    out = std::move(bytes);
    return IoResult::success();
}

IoResult LoadBmpAsPng(Plane& abmp, const std::filesystem::path& fn, PngSamples samples) {
    std::vector<uint8_t> bytes;
    if (IoResult r = readFileBytes(fn, bytes); !r.ok) return r;
    IoResult r = decodePng(bytes.data(), bytes.size(), abmp, samples);
    // readFileBytes messages already name the file; decoder messages get the name added here.
    return r.ok ? r : fileFailure(fn, r.message);
}

IoResult LoadPngPicture(Plane& abmp, const std::filesystem::path& fn) {
    return LoadBmpAsPng(abmp, fn, PngSamples::Picture);
}

IoResult SaveBmpAsPNG(const Plane& abmp, const std::filesystem::path& fn) {
    std::vector<uint8_t> bytes;
    if (IoResult r = encodePng(abmp, bytes); !r.ok) return fileFailure(fn, r.message);
    return writeFileAtomically(fn, bytes);
}

// --- BMP
// ------------------------------------------------------------------------------------------

IoResult decodeBmp(const uint8_t* data, size_t size, Plane& out) {
    if (size == 0) return IoResult::failure("the file is empty");
    if (size < 2 || data[0] != 'B' || data[1] != 'M') {
        if (size >= 8 && png_sig_cmp(data, 0, 8) == 0)
            return IoResult::failure("this is a PNG file, not a BMP file");
        return IoResult::failure("not a BMP file");
    }
    if (size < 54) return IoResult::failure("the BMP header is truncated");
    // Standard BITMAPINFOHEADER offsets: 10 pixel data offset, 14 info header size, 18 width, 22
    // height, 26 planes, 28 bits per pixel, 30 compression.
    const uint32_t offBits = le32(data + 10);
    const uint32_t infoSize = le32(data + 14);
    const int64_t width = int32_t(le32(data + 18));
    // Read as signed: a negative height marks top-down rows. Held in int64_t, so negating
    // INT32_MIN cannot overflow.
    const int64_t rawHeight = int32_t(le32(data + 22));
    const uint16_t planes = le16(data + 26);
    const uint16_t bpp = le16(data + 28);
    const uint32_t compression = le32(data + 30);
    // size ≥ 54 is known here, so size - 14 cannot wrap.
    if (infoSize < 40 || infoSize > size - 14) return IoResult::failure("unsupported BMP header");
    if (planes != 1) return IoResult::failure("damaged BMP header (plane count)");
    if ((bpp != 8 && bpp != 24 && bpp != 32) || compression != 0)
        return IoResult::failure(std::string("a ") + std::to_string(bpp) + "-bit BMP" +
                                 (compression != 0 ? " with compression" : "") +
                                 "; only uncompressed 8-, 24- and 32-bit BMP files are read");
    const int64_t height = rawHeight < 0 ? -rawHeight : rawHeight;
    if (width <= 0 || height <= 0 || width > MaxFileImageSide || height > MaxFileImageSide)
        return IoResult::failure(std::string("damaged BMP header (image size ") +
                                 std::to_string(width) + " x " + std::to_string(rawHeight) + ")");
    const size_t bytesPerPixel = bpp / 8;
    // Rows are padded to 4 bytes. Example: width 1281 at 24 bits is 3843 bytes, stored with a
    // stride of 3844.
    const size_t stride = (size_t(width) * bytesPerPixel + 3) & ~size_t(3);
    // Example: height 2 with that stride needs 3844 + 3843 = 7687 bytes.
    const size_t need =
        stride * size_t(height - 1) + size_t(width) * bytesPerPixel; // last row may lack padding
    // The pixel data must start after both headers and end inside the file. size - offBits is
    // computed only once offBits ≤ size is known.
    if (offBits < 14 + infoSize || offBits > size || size - offBits < need)
        return IoResult::failure("the BMP header promises more pixel data than the file holds");
    // An 8-bit file indexes a colour table of blue, green, red, unused entries after the header.
    const uint8_t* table = data + 14 + infoSize;
    size_t tableEntries = 0;
    if (bpp == 8) {
        // Offset 46 is the used-colour count; 0 or a count over 256 means a full 256-entry table.
        const uint32_t used = le32(data + 46);
        tableEntries = used == 0 || used > 256 ? 256 : used;
        // The table lies between the headers and the pixels. Example: infoSize 40 and offBits 1078
        // leave (1078 - 54) / 4 = 256 entries.
        if ((offBits - 14 - infoSize) / 4 < tableEntries)
            return IoResult::failure("the BMP colour table is truncated");
    }

    Plane p(static_cast<int>(width), static_cast<int>(height));
    const bool bottomUp = rawHeight > 0;
    for (int y = 0; y < p.height(); ++y) {
        // In a bottom-up file the first stored row is the bottom row of the image.
        const size_t fileRow = bottomUp ? size_t(p.height() - 1 - y) : size_t(y);
        const uint8_t* src = data + offBits + fileRow * stride;
        uint8_t* dst = p.row(y);
        if (bpp == 24) {
            std::memcpy(dst, src, size_t(width) * 3);
        } else if (bpp == 32) {
            // Each 4-byte pixel gives its first three bytes; the fourth is dropped.
            for (int64_t x = 0; x < width; ++x)
                std::memcpy(dst + 3 * x, src + 4 * x, 3);
        } else {
            for (int64_t x = 0; x < width; ++x) {
                const size_t i = src[x];
                // An index past the table reads as black.
                for (size_t k = 0; k < 3; ++k)
                    dst[3 * x + int64_t(k)] = i < tableEntries ? table[4 * i + k] : 0;
            }
        }
    }
    out = std::move(p);
    return IoResult::success();
}

std::vector<uint8_t> encodeBmp(const Plane& p) {
    const size_t stride = (size_t(p.width()) * 3 + 3) & ~size_t(3);
    const size_t image = stride * size_t(p.height());
    // Zero-filled, so row padding and the header fields not set below (compression, colour counts)
    // are 0.
    std::vector<uint8_t> v(54 + image, 0);
    v[0] = 'B';
    v[1] = 'M';
    // Total file size. Example: 1280 × 1024 gives a stride of 3840, 3,932,160 image bytes and
    // 3,932,214 in all.
    put32(v, 2, uint32_t(v.size()));
    put32(v, 10, 54);
    put32(v, 14, 40);
    put32(v, 18, uint32_t(p.width()));
    // A positive height marks a bottom-up file, so the loop below stores image row y at file row
    // height - 1 - y.
    put32(v, 22, uint32_t(p.height()));
    put16(v, 26, 1);
    put16(v, 28, 24);
    put32(v, 34, uint32_t(image));
    put32(v, 38, 2835); // 72 dpi
    put32(v, 42, 2835);
    for (int y = 0; y < p.height(); ++y)
        std::memcpy(v.data() + 54 + size_t(p.height() - 1 - y) * stride, p.row(y),
                    size_t(p.width()) * 3);
    return v;
}

IoResult LoadBmpFile(Plane& abmp, const std::filesystem::path& fn) {
    std::vector<uint8_t> bytes;
    if (IoResult r = readFileBytes(fn, bytes); !r.ok) return r;
    IoResult r = decodeBmp(bytes.data(), bytes.size(), abmp);
    return r.ok ? r : fileFailure(fn, r.message);
}

IoResult SaveBmpFile(const Plane& abmp, const std::filesystem::path& fn) {
    // encodeBmp does not check for an empty plane itself, so the check is made here.
    if (abmp.empty()) return fileFailure(fn, "there is no image to write");
    return writeFileAtomically(fn, encodeBmp(abmp));
}

// --- JPEG
// -----------------------------------------------------------------------------------------

IoResult encodeJpeg(const Plane& p, int quality, std::vector<uint8_t>& out) {
    if (p.empty()) return IoResult::failure("there is no image to write");
    // The job's destructor frees the compressor and libjpeg's buffer on both success and failure.
    auto job = std::make_unique<JpegJob>();
    if (!runJpegWrite(*job, p, quality))
        return IoResult::failure(std::string("JPEG encoder: ") + job->err.message);
    // Copies libjpeg's buffer into out; out is left unchanged when encoding fails.
    out.assign(job->buffer, job->buffer + job->bufferSize);
    return IoResult::success();
}

IoResult SaveJpegFile(const Plane& abmp, const std::filesystem::path& fn, int quality) {
    std::vector<uint8_t> bytes;
    // quality goes to jpeg_set_quality; by default it is JpegQuality.
    if (IoResult r = encodeJpeg(abmp, quality, bytes); !r.ok) return fileFailure(fn, r.message);
    return writeFileAtomically(fn, bytes);
}

} // namespace taviron

/*
 * Loads each named image file into a fresh workbench the way the Load command does, and describes
 * it as one JSON object per line: size, content marker, brightness range, the container header for
 * ".TVN" files and the histogram threshold values. jsonString escapes quotes, backslashes and
 * control characters and replaces each byte that starts no valid UTF-8 sequence with U+FFFD, so a
 * line stays JSON whatever the file name or error text holds. runInfo goes on after a failed file
 * and only marks the exit status.
 */
#include "cli/info_command.h"

#include <memory>
#include <sstream>

#include "app/workbench.h"
#include "app/workbench_io.h"
#include "app/zero_images.h"
#include "files/image_files.h"
#include "files/nbr_zero.h"
#include "files/tvn.h"

namespace taviron::cli {

namespace {

// Length of the valid UTF-8 sequence at s[i], or 0.
size_t utf8Length(const std::string& s, size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    // The lead byte gives the length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3, 11110xxx is 4;
    // a continuation byte (10xxxxxx) or 11111xxx gives 0.
    size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + n > s.size()) return 0;
    // Every following byte must be a continuation byte 10xxxxxx; a sequence cut off by the end of
    // the string was already refused by the size check above.
    for (size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 0;
    return n;
}

bool isContainer(const std::filesystem::path& file) {
    return upperExtension(file) == ".TVN";
}

} // namespace

std::string jsonString(const std::string& s) {
    std::string o = "\"";
    // i moves by a whole sequence, so a multi-byte character is copied intact: "é" as 0xC3 0xA9
    // stays two bytes, while a lone 0xA9 becomes one U+FFFD.
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c == '"' || c == '\\') {
            o += '\\';
            o += char(c);
            ++i;
        } else if (c < 0x20) {
            static const char hex[] = "0123456789abcdef";
            o += "\\u00";
            o += hex[c >> 4];
            o += hex[c & 15];
            ++i;
        } else if (size_t n = utf8Length(s, i); n > 0) {
            o.append(s, i, n);
            i += n;
        } else {
            // The UTF-8 bytes of U+FFFD, one replacement for each byte that starts no valid
            // sequence.
            o += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return o + "\"";
}

InfoLine imageInfo(const std::filesystem::path& file, const std::filesystem::path& homeDir) {
    auto wb = std::make_unique<Workbench>();
    wb->page = PG_LAMS;
    // As at program start: the general zero image stands in until a page's own one is loaded.
    LoadZeroImage(homeDir, PG_NONE, wb->bgimg);
    ImageFileOptions opt;
    opt.homeDir = homeDir;
    opt.serialNo = "0"; // the device only decides the image scale, which is not reported

    std::ostringstream j;
    j << "{\"file\":" << jsonString(file.string());
    // On failure the line holds only "file" and "error", and ok stays false.
    const LoadResult r = loadImageFile(*wb, file, opt);
    if (!r.ok) {
        j << ",\"error\":" << jsonString(r.message) << "}";
        return {j.str(), false};
    }
    j << ",\"width\":" << wb->ibmp.width() << ",\"height\":" << wb->ibmp.height()
      << ",\"marker\":" << int(contentMarker(wb->ibmp)) << ",\"maxbr\":" << wb->maxbr
      << ",\"minbr\":" << wb->minbr;
    if (isContainer(file)) {
        TavironHeader h;
        // The header fields are written even when magic is false, with whatever GetTaviron left in
        // h.
        const bool magic = GetTaviron(wb->ibmp, h);
        j << ",\"header\":{\"magic\":" << (magic ? "true" : "false") << ",\"sn\":" << h.sn
          << ",\"atype\":" << int(h.atype) << ",\"m\":" << h.m << ",\"c\":" << h.c
          << ",\"ppi\":" << h.ppi << ",\"max\":" << h.max << ",\"min\":" << h.min << "}";
    }
    j << ",\"TH\":" << wb->aHist.TH << ",\"l\":" << wb->aHist.l << ",\"r\":" << wb->aHist.r
      << ",\"pc\":" << wb->aHist.pc << "}";
    return {j.str(), true};
}

int runInfo(const std::vector<std::string>& args, const std::filesystem::path& homeDir,
            std::ostream& out, std::ostream& err) {
    if (args.empty()) {
        err << "usage: taviron-cli info FILE...\n";
        return 2;
    }
    int status = 0;
    // Every file is tried; a failed one sets status 1 but does not stop the rest.
    for (const std::string& a : args) {
        const InfoLine line = imageInfo(a, homeDir);
        out << line.json << '\n';
        if (!line.ok) status = 1;
    }
    out.flush();
    return status;
}

} // namespace taviron::cli

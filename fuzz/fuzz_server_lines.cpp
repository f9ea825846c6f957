// The request side of the measurement server: bytes as a peer sends them, cut into lines in
// pieces of the sizes the first bytes choose, and every line taken apart into its command.
// Lines must come out whole, without their line ends, never longer than the limit.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "server/server_protocol.h"

using namespace taviron;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const size_t piece = 1 + data[0] % 64 * (data[0] >= 128 ? 1024 : 1);
    ++data;
    --size;
    LineSplitter lines;
    QByteArray line;
    for (size_t at = 0; at < size; at += piece) {
        const size_t n = size - at < piece ? size - at : piece;
        lines.feed(reinterpret_cast<const char*>(data + at), qsizetype(n));
        for (;;) {
            const LineSplitter::Next next = lines.next(line);
            if (next == LineSplitter::Next::None) break;
            if (next != LineSplitter::Next::Line) continue;
            if (line.size() > MaxLineBytes || line.contains('\n')) std::abort();
            const ServerCommand c = parseCommand(decodeLine(line));
            if (c.word == CommandWord::None && !c.text.isEmpty()) std::abort();
        }
        if (lines.buffered() > MaxLineBytes + 1) std::abort();
    }
    return 0;
}

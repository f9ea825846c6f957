/*
 * Cuts received bytes into request lines and takes a line apart into its command word and text.
 * feed appends bytes to one buffer that next reads from pos_. A line that is too long is dropped;
 * while discarding_ is set, feed skips the rest of that line up to its LF.
 */
#include "server/server_protocol.h"

#include <cstring>

namespace taviron {

void LineSplitter::feed(const char* data, qsizetype n) {
    // Still inside a too-long line: the bytes up to and including its LF are thrown away, and a
    // chunk without an LF goes whole.
    if (discarding_) {
        const void* lf = n > 0 ? std::memchr(data, '\n', size_t(n)) : nullptr;
        if (!lf) return;
        const qsizetype skip = static_cast<const char*>(lf) - data + 1;
        discarding_ = false;
        data += skip;
        n -= skip;
    }
    // The buffer is compacted only once the consumed part is at least half of it, so a run of
    // short lines does not move the remaining bytes on every feed.
    if (pos_ > 0 && pos_ >= buf_.size() / 2) {
        buf_.remove(0, pos_);
        pos_ = 0;
    }
    buf_.append(data, n);
}

LineSplitter::Next LineSplitter::next(QByteArray& line) {
    const qsizetype lf = buf_.indexOf('\n', pos_);
    if (lf < 0) {
        // Room for the longest line and its CR; anything longer cannot become a line.
        if (buffered() > MaxLineBytes + 1) {
            buf_.clear();
            pos_ = 0;
            discarding_ = true;
            return Next::TooLong;
        }
        if (pos_ == buf_.size()) {
            buf_.clear();
            pos_ = 0;
        }
        return Next::None;
    }
    qsizetype len = lf - pos_;
    if (len > 0 && buf_[lf - 1] == '\r') --len;
    const qsizetype start = pos_;
    pos_ = lf + 1;
    // pos_ has already moved past the LF, so a too-long line that arrived whole is skipped here
    // without setting discarding_.
    if (len > MaxLineBytes) return Next::TooLong;
    line = buf_.mid(start, len);
    return Next::Line;
}

ServerCommand parseCommand(const QString& s) {
    struct Word {
        const char* text;
        CommandWord word;
        int skip; // characters before the text: the prefix, or 9 for a save command's folder
    };
    static const Word words[] = {
        {"Networkname:", CommandWord::Networkname, 12},
        {"User:", CommandWord::User, 5},
        {"LocalUser:", CommandWord::LocalUser, 10},
        {"GetData", CommandWord::GetData, -1},
        {"GetImg", CommandWord::GetImg, -1},
        {"SaveImg", CommandWord::SaveImg, 9},
        {"GetGraph", CommandWord::GetGraph, -1},
        {"SaveGraph", CommandWord::SaveGraph, 9},
        {"GetMess", CommandWord::GetMess, -1},
        {"SaveMess", CommandWord::SaveMess, 9},
    };
    for (const Word& w : words)
        if (s.startsWith(QLatin1String(w.text)))
            return {w.word, w.skip >= 0 ? s.mid(w.skip) : QString()};
    return {};
}

QString decodeLine(const QByteArray& raw) {
    return QString::fromUtf8(raw);
}

} // namespace taviron

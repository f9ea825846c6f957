#pragma once
// The request side of the measurement protocol without the sockets: received bytes cut into
// lines, and a line taken apart into its command word and text. Kept apart from the server so
// that both can be tested and fuzzed with bytes alone.

#include <QByteArray>
#include <QString>

namespace taviron {

constexpr qsizetype MaxLineBytes = 65536; // longest request line, without its CR LF or LF

// Bytes in, request lines out. A line ends with LF; a CR before it is dropped. A line longer
// than MaxLineBytes is dropped whole (reported once as TooLong); its bytes are not kept.
class LineSplitter {
public:
    enum class Next { None, Line, TooLong };

    void feed(const char* data, qsizetype n);
    // The next complete line (without its line end) into 'line'.
    Next next(QByteArray& line);
    // Bytes received and not yet taken as lines.
    qsizetype buffered() const { return buf_.size() - pos_; }

private:
    QByteArray buf_;
    qsizetype pos_ = 0;
    bool discarding_ = false; // inside a line that was too long, up to its LF
};

enum class CommandWord {
    None,
    Networkname,
    User,
    LocalUser,
    GetData,
    GetImg,
    SaveImg,
    GetGraph,
    SaveGraph,
    GetMess,
    SaveMess,
};

struct ServerCommand {
    CommandWord word = CommandWord::None;
    QString text; // the name or user text, or the folder of a save command
};

// The command of a line, by the word at its very beginning (case-sensitive), tested in the
// protocol's order. The folder of a save command is the text from the 10th character on.
ServerCommand parseCommand(const QString& line);

// A command line without its line end, as text: UTF-8 (invalid bytes become U+FFFD).
QString decodeLine(const QByteArray& raw);

} // namespace taviron

#pragma once
// Callback interface through which long operations report progress, switch the busy cursor and
// talk to the operator. The main window implements it with its progress gauge and message boxes;
// the command-line tool and the tests use NullProgress (or their own). Model code never includes
// widgets: it only sees this interface.

#include <string>

namespace taviron {

class ProgressSink {
public:
    virtual ~ProgressSink() = default;

    // Position of the progress gauge, 0 to 100.
    virtual void progress(int percent) = 0;
    // Busy (hourglass) cursor on or off; calls nest like a counter in the window.
    virtual void busy(bool on) = 0;
    // A yes/no question; true means yes.
    virtual bool ask(const std::string& caption, const std::string& question) = 0;
    // A message the operator has to acknowledge.
    virtual void message(const std::string& caption, const std::string& text) = 0;
};

// Reports nothing and answers every question with the given default.
class NullProgress : public ProgressSink {
public:
    explicit NullProgress(bool answer = false) : answer_(answer) {}
    void progress(int) override {}
    void busy(bool) override {}
    bool ask(const std::string&, const std::string&) override { return answer_; }
    void message(const std::string&, const std::string&) override {}

private:
    bool answer_;
};

// Busy cursor for the lifetime of the scope, also when the operation throws.
class BusyScope {
public:
    explicit BusyScope(ProgressSink& sink) : sink_(sink) { sink_.busy(true); }
    ~BusyScope() { sink_.busy(false); }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    ProgressSink& sink_;
};

} // namespace taviron

// How far the capture has come, on one line of the terminal that is
// rewritten in place a few times a second. Nothing when standard error is
// not a terminal: logs and scripts see only the capture's own lines.
#pragma once

#include <chrono>
#include <string>

namespace capture {

class Progress {
public:
    explicit Progress(int frames);
    // Frame `index` has been handed to the outputs.
    void frame(int index);
    // The step after the demo's run: mixing, encoding, putting together.
    void step(const std::string &what);
    // Clears the line, before the capture's last words.
    void clear();

private:
    void show(const std::string &text, bool always);

    bool on_;
    int frames_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point started_, last_;
};

}  // namespace capture

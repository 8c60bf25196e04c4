// How far the capture has come, on one line of the terminal that is
// rewritten in place a few times a second. Nothing when standard error is
// not a terminal: logs and scripts see only the capture's own lines.
#pragma once

#include <chrono>
#include <memory>
#include <streambuf>
#include <string>

namespace capture {

class Progress {
public:
    // While it lives, the demo's own lines (std::cout) on the same terminal
    // first clear the progress line, so that they stand on lines of their own.
    explicit Progress(int frames);
    ~Progress();
    Progress(const Progress &) = delete;
    Progress &operator=(const Progress &) = delete;
    // Frame `index` has been handed to the outputs.
    void frame(int index);
    // The step after the demo's run: mixing, encoding, putting together.
    void step(const std::string &what);
    // Clears the line, before the capture's last words.
    void clear();

private:
    void show(const std::string &text, bool always);
    class ClearFirst;

    bool on_;
    int frames_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point started_, last_;
    std::unique_ptr<ClearFirst> clear_first_;
    std::streambuf *cout_ = nullptr;
};

}  // namespace capture

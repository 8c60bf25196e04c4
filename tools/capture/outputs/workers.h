// Work done beside the demo, so that drawing, converting, compressing and
// encoding keep every core busy at once: a pool of threads for work that
// may be done in any order (PNG frames, flip hashes), and a thread per
// encoder that converts the frames and feeds them to it in order.
//
// The threads start with Ctrl-C and SIGTERM held back, so that those always
// reach the main thread. The main thread never waits on them for long
// without looking for a stop. A failure in a thread is kept and reported by
// the main thread, which alone ends the capture.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "external.h"
#include "recording/session.h"

namespace capture {

// Jobs in any order. A job returns an empty string, or what went wrong.
class Workers {
public:
    using Job = std::function<std::string()>;

    explicit Workers(unsigned threads);
    ~Workers();
    Workers(const Workers &) = delete;
    Workers &operator=(const Workers &) = delete;

    // Queues a job; waits while a few jobs per thread are waiting already.
    // False on a stop signal or after a job failed.
    bool submit(Job job);
    // Waits until every job queued is done. False as for submit().
    bool drain();
    // The first failure, or "".
    std::string error();
    // Drops what waits and ends the threads once their jobs are done.
    void stop();

private:
    void run();

    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<Job> jobs_;
    size_t limit_;
    int busy_ = 0;
    bool stopping_ = false;
    std::string error_;
    std::vector<std::thread> threads_;
};

// An encoder that takes raw pictures on its standard input, fed from a
// thread of its own: each frame is converted there and written in order.
class EncoderFeed {
public:
    using Convert = std::function<void(const Picture &, std::vector<std::uint8_t> &)>;

    EncoderFeed(std::vector<std::string> command, Convert convert);
    ~EncoderFeed();
    EncoderFeed(const EncoderFeed &) = delete;
    EncoderFeed &operator=(const EncoderFeed &) = delete;

    // False if the encoder could not be started.
    bool start();
    // Queues the next frame; waits while a few are waiting already. False
    // once the encoder no longer takes frames, or on a stop signal.
    bool push(const PictureRef &picture);
    // Every frame written, the input closed, the encoder finished: true if
    // it exited with 0.
    bool finish();
    // What the encoder wrote on standard error, once it has ended: after
    // finish(), or once push() found it no longer takes frames.
    std::string said() { return encoder_.said(); }
    // Ends the encoder and the thread at once.
    void abandon();

private:
    void run();

    std::vector<std::string> command_;
    Convert convert_;
    CommandInput encoder_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<PictureRef> frames_;
    bool writing_ = false;  // a frame taken from the queue is on its way
    bool closing_ = false;
    bool failed_ = false;
    std::thread thread_;
};

}  // namespace capture

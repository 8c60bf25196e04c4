/*
 * Runs unordered jobs on a pool of threads, and feeds one encoder in frame order from a thread of
 * its own. Each object guards its queue with one mutex and one condition variable, and every
 * change to the queue notifies all waiters. The main thread waits in kLook slices, because a stop
 * signal sets a flag but never notifies the condition variable. EncoderFeed needs start() before
 * push(), then finish() or abandon(); its destructor calls abandon() in any case.
 */
#include "workers.h"

#include <chrono>

#include "recording/interrupt.h"

namespace capture {

namespace {

// How long the main thread waits before it looks for a stop again.
constexpr std::chrono::milliseconds kLook(50);
// Frames waiting for an encoder, at most.
constexpr size_t kFeedLimit = 3;

}  // namespace

// A few jobs may wait for each thread: with 4 threads, submit() blocks once 8 jobs are queued.
Workers::Workers(unsigned threads) : limit_(2 * (size_t)threads)
{
    // The threads copy the blocked mask when they are created, and the main thread's own mask
    // comes back when `hold` goes out of scope.
    HoldStopSignals hold;  // inherited by the threads
    for (unsigned i = 0; i < threads; i++)
        threads_.emplace_back([this] { run(); });
}

Workers::~Workers()
{
    stop();
}

void Workers::run()
{
    std::unique_lock<std::mutex> held(lock_);
    for (;;) {
        changed_.wait(held, [this] { return stopping_ || !jobs_.empty(); });
        // Woken with no job only once stopping_ is set, and stop() empties the queue first, so
        // each thread ends after its current job.
        if (jobs_.empty())
            return;
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        // Counted before the lock is released, so drain() never sees an empty queue and zero busy
        // while this job still runs.
        busy_++;
        changed_.notify_all();
        // The job runs unlocked so other threads and submit() can go on.
        held.unlock();
        std::string failed = job();
        held.lock();
        busy_--;
        // Only the first failure is kept; later ones are dropped.
        if (!failed.empty() && error_.empty())
            error_ = failed;
        changed_.notify_all();
    }
}

bool Workers::submit(Job job)
{
    std::unique_lock<std::mutex> held(lock_);
    while (jobs_.size() >= limit_ && error_.empty() && stop_signal() == 0)
        changed_.wait_for(held, kLook);
    // After stop() nothing more is queued, even if there is room.
    if (!error_.empty() || stop_signal() != 0 || stopping_)
        return false;
    jobs_.push_back(std::move(job));
    changed_.notify_all();
    return true;
}

bool Workers::drain()
{
    std::unique_lock<std::mutex> held(lock_);
    while ((!jobs_.empty() || busy_ > 0) && error_.empty() && stop_signal() == 0)
        changed_.wait_for(held, kLook);
    return error_.empty() && stop_signal() == 0;
}

std::string Workers::error()
{
    std::lock_guard<std::mutex> held(lock_);
    return error_;
}

void Workers::stop()
{
    {
        std::lock_guard<std::mutex> held(lock_);
        stopping_ = true;
        jobs_.clear();
        changed_.notify_all();
    }
    for (std::thread &thread : threads_) {
        if (thread.joinable())
            thread.join();
    }
    threads_.clear();
}

EncoderFeed::EncoderFeed(std::vector<std::string> command, Convert convert)
    : command_(std::move(command)), convert_(std::move(convert))
{
}

EncoderFeed::~EncoderFeed()
{
    abandon();
}

bool EncoderFeed::start()
{
    if (!encoder_.start(command_, true))
        return false;
    HoldStopSignals hold;  // inherited by the thread
    thread_ = std::thread([this] { run(); });
    return true;
}

void EncoderFeed::run()
{
    std::vector<std::uint8_t> bytes;
    std::unique_lock<std::mutex> held(lock_);
    for (;;) {
        changed_.wait(held, [this] { return closing_ || failed_ || !frames_.empty(); });
        // failed_ ends the thread even with frames still queued; closing_ ends it only once the
        // queue is empty.
        if (failed_ || frames_.empty())
            return;
        PictureRef picture = std::move(frames_.front());
        frames_.pop_front();
        // Lets finish() wait for this frame too, though it has already left the queue.
        writing_ = true;
        held.unlock();
        // The conversion runs unlocked, and `bytes` is reused from frame to frame.
        convert_(*picture, bytes);
        bool written = encoder_.write(bytes.data(), bytes.size());
        // The picture is released before relocking, so its pooled buffer can be reused.
        picture.reset();
        held.lock();
        writing_ = false;
        if (!written)
            failed_ = true;
        changed_.notify_all();
    }
}

bool EncoderFeed::push(const PictureRef &picture)
{
    std::unique_lock<std::mutex> held(lock_);
    // With kFeedLimit at 3, a fourth push waits until the thread takes a frame.
    while (frames_.size() >= kFeedLimit && !failed_ && stop_signal() == 0)
        changed_.wait_for(held, kLook);
    if (failed_ || stop_signal() != 0)
        return false;
    frames_.push_back(picture);
    changed_.notify_all();
    return true;
}

bool EncoderFeed::finish()
{
    {
        std::unique_lock<std::mutex> held(lock_);
        closing_ = true;
        changed_.notify_all();
        while ((!frames_.empty() || writing_) && !failed_ && stop_signal() == 0)
            changed_.wait_for(held, kLook);
        // On failure or stop the thread is not joined here; the destructor's abandon() ends it.
        if (failed_ || stop_signal() != 0)
            return false;
    }
    if (thread_.joinable())
        thread_.join();
    // The thread has been joined by now, so no write can overlap the closing of the encoder's
    // input.
    return encoder_.finish();
}

void EncoderFeed::abandon()
{
    {
        std::lock_guard<std::mutex> held(lock_);
        // This makes run() return at its next check and makes push() refuse.
        failed_ = true;
        frames_.clear();
        changed_.notify_all();
    }
    // A write the thread is in returns once the encoder is gone.
    encoder_.kill();
    if (thread_.joinable())
        thread_.join();
    encoder_.abandon();
}

}  // namespace capture

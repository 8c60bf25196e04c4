/*
 * A Writer whose only work is done at the end: it renders timeline_text with the end time and
 * writes it through write_output.
 */
#include "timeline_file.h"

#include "staging.h"

namespace capture {

namespace {

class TimelineWriter : public Writer {
public:
    // The session and stills are held by reference. They must therefore outlive the writer, and
    // the frames filled into stills before write() is called appear in the text.
    TimelineWriter(const Options &options, const Session &session, const std::vector<Still> &stills)
        : file_(options.timeline), session_(session), stills_(stills)
    {
    }

    void write(std::uint64_t ended_us) override
    {
        std::string text = timeline_text(session_, stills_, ended_us);
        write_output(file_, text.data(), text.size());
    }

private:
    const std::string file_;
    const Session &session_;
    const std::vector<Still> &stills_;
};

}  // namespace

std::unique_ptr<Writer> timeline_writer(const Options &options, const Session &session,
                                        const std::vector<Still> &stills)
{
    return std::make_unique<TimelineWriter>(options, session, stills);
}

}  // namespace capture

// The whole demo in simulated time over damaged media folders: whatever is
// missing or broken, it plays what it can, on schedule, and ends at the limit,
// with a line on standard error for each picture it could not load (or would
// not give to SDL_image) and each sample it would not give to SDL_mixer. A
// folder without one picture is not the media folder: the demo says so and
// stops.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/catalogue.h"
#include "runtime/globals.h"
#include "runtime/runtime.h"
#include "support/helpers.h"

namespace fs = std::filesystem;

namespace {

std::string fixture(const std::string &name)
{
    return std::string(SOURCE_DIR) + "/tests/fixtures/" + name;
}

std::string extension(const std::string &name)
{
    return name.substr(name.rfind('.') + 1);
}

struct Damage {
    std::string name;
    std::function<void(const TempDir &)> apply;
    bool music_loads;
    int samples_heard;
    std::vector<std::string> pictures_refused;  // in slot order
    std::vector<std::string> samples_refused = {};  // by the check, in loading order
};

// Test names and failure messages show the case by its name.
void PrintTo(const Damage &damage, std::ostream *out)
{
    *out << damage.name;
}

void remove_file(const TempDir &dir, const std::string &name)
{
    fs::remove(dir.file(name));
}

void truncate_file(const TempDir &dir, const std::string &name)
{
    std::string bytes = read_file(dir.file(name));
    write_file(dir.file(name), bytes.substr(0, bytes.size() / 2));
}

void every_picture_from(const TempDir &dir, const std::string &stem)
{
    for (const PictureEntry &p : picture_catalogue)
        fs::copy_file(fixture(stem + "." + extension(p.file)), dir.file(p.file), fs::copy_options::overwrite_existing);
}

std::vector<Damage> damages()
{
    std::vector<Damage> all;
    for (const PictureEntry &p : picture_catalogue) {
        std::string name = p.file;
        all.push_back({"missing " + name, [name](const TempDir &d) { remove_file(d, name); }, true, 5, {name}});
    }
    all.push_back({"missing music", [](const TempDir &d) { remove_file(d, music_file); }, false, 5, {}});
    for (const SampleEntry &s : sample_catalogue) {
        std::string name = s.file;
        all.push_back({"missing " + name, [name](const TempDir &d) { remove_file(d, name); }, true, 4, {}});
    }
    all.push_back({"zero-byte files",
                   [](const TempDir &d) {
                       for (const char *name : {"lumovalogo.gif", "vors3.jpg", "blood.png", music_file, "tajuu.wav"})
                           write_file(d.file(name), "");
                   },
                   false, 4, {"lumovalogo.gif", "vors3.jpg", "blood.png"}, {"tajuu.wav"}});
    // A JPEG cut short still decodes, its lost rows grey; a GIF cut short
    // ends inside its blocks, and a PNG inside its data.
    all.push_back({"truncated JPEG, GIF and PNG",
                   [](const TempDir &d) {
                       for (const char *name : {"vors3.jpg", "mystikko.gif", "blood.png", "lumovalogo.gif"})
                           truncate_file(d, name);
                   },
                   true, 5, {"lumovalogo.gif", "mystikko.gif", "blood.png"}});
    // SDL_image would read the PNG under a JPEG's name: the demo does not
    // give it the chance.
    all.push_back({"contents of another format",
                   [](const TempDir &d) {
                       fs::copy_file(d.file("vorsenna.wav"), d.file("lumova2.jpg"), fs::copy_options::overwrite_existing);
                       fs::copy_file(d.file("blood.png"), d.file("metsa.jpg"), fs::copy_options::overwrite_existing);
                       fs::copy_file(d.file("vors3.jpg"), d.file("lepikko.wav"), fs::copy_options::overwrite_existing);
                   },
                   true, 4, {"lumova2.jpg", "metsa.jpg"}, {"lepikko.wav"}});
    // A GIF whose image is 0 pixels wide crashes SDL_image's GIF decoder.
    all.push_back({"a GIF with an image 0 pixels wide",
                   [](const TempDir &d) { fs::copy_file(fixture("zero_wide.gif"), d.file("blaa.gif"), fs::copy_options::overwrite_existing); },
                   true, 5, {"blaa.gif"}});
    all.push_back({"1x1 pictures", [](const TempDir &d) { every_picture_from(d, "one_pixel"); }, true, 5, {}});
    all.push_back({"2000x1500 pictures", [](const TempDir &d) { every_picture_from(d, "large"); }, true, 5, {}});
    // SDL_mixer does not decode float samples: the check says so for each.
    all.push_back({"32-bit float samples",
                   [](const TempDir &d) {
                       for (const SampleEntry &s : sample_catalogue)
                           fs::copy_file(fixture("float32.wav"), d.file(s.file), fs::copy_options::overwrite_existing);
                   },
                   true, 0, {},
                   {"vorsenna.wav", "valahdys.wav", "tajuu.wav", "soikkeli.wav", "lepikko.wav"}});
    all.push_back({"8-bit samples",
                   [](const TempDir &d) {
                       for (const SampleEntry &s : sample_catalogue)
                           fs::copy_file(fixture("u8.wav"), d.file(s.file), fs::copy_options::overwrite_existing);
                   },
                   true, 5, {}});
    all.push_back({"music that is not an MP3",
                   [](const TempDir &d) { write_file(d.file(music_file), std::string(4096, 'x')); }, false, 5, {}});
    all.push_back({"music that is a picture",
                   [](const TempDir &d) {
                       fs::copy_file(d.file("blood.png"), d.file(music_file), fs::copy_options::overwrite_existing);
                   },
                   false, 5, {}});
    return all;
}

// The demo in a copy of the media folder with one damage done to it.
struct DamagedRun {
    explicit DamagedRun(const std::function<void(const TempDir &)> &damage)
    {
        for (const auto &entry : fs::directory_iterator(MEDIA_DIR))
            fs::copy_file(entry.path(), dir.file(entry.path().filename().string()));
        damage(dir);
        fake::reset();
        demo_reset();
    }

    void run()
    {
        InDir here(dir.path());
        fake::CaptureCout out;
        testing::internal::CaptureStderr();
        status = demo_main();
        errors = testing::internal::GetCapturedStderr();
        output = out.text();
    }

    TempDir dir;
    int status = -1;
    std::string output;
    std::string errors;
};

std::vector<std::string> split_lines(const std::string &text)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end;
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// The demo's own lines among what the libraries write on standard error.
std::string demo_lines(const std::string &errors)
{
    std::string lines;
    size_t at = 0;
    while (at < errors.size()) {
        size_t end = errors.find('\n', at);
        end = end == std::string::npos ? errors.size() : end + 1;
        if (errors.compare(at, 6, "demo: ") == 0)
            lines += errors.substr(at, end - at);
        at = end;
    }
    return lines;
}

class DamagedMedia : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedMedia, PlaysOnScheduleAndEndsAtTheLimit)
{
    const Damage &damage = GetParam();
    DamagedRun run(damage.apply);
    run.run();
    const std::string &output = run.output;
    EXPECT_EQ(run.status, 0);
    // One line for each picture the demo goes without, in slot order, with
    // its name and folder; each reason is the check's or SDL_image's own.
    std::string folder = fs::canonical(run.dir.path()).string();
    // The samples' lines follow, for those the check turned away.
    std::vector<std::string> starts;
    for (const std::string &name : damage.pictures_refused)
        starts.push_back("demo: cannot load the picture " + name + " from " + folder + ": ");
    for (const std::string &name : damage.samples_refused)
        starts.push_back("demo: cannot load the sample " + name + " from " + folder + ": ");
    std::vector<std::string> lines = split_lines(demo_lines(run.errors));
    ASSERT_EQ(lines.size(), starts.size()) << run.errors;
    for (size_t i = 0; i < lines.size(); i++) {
        EXPECT_EQ(lines[i].substr(0, starts[i].size()), starts[i]);
        EXPECT_GT(lines[i].size(), starts[i].size()) << "a reason follows";
    }
    for (int i = 0; i < picture_count; i++) {
        bool refused = std::count(damage.pictures_refused.begin(), damage.pictures_refused.end(),
                                  picture_catalogue[i].file) != 0;
        EXPECT_EQ(kuvat[i] == nullptr, refused) << picture_catalogue[i].file;
    }
    // The schedule does not depend on the media: the same tick lines as an
    // undisturbed run under this clock, and the music line tells the truth.
    std::string music_line = damage.music_loads ? "jee\n" : "eimetsaa\n";
    EXPECT_EQ(output, music_line + "3001\n7900\n10803\n12003\n16004\n27001\n31501\n");
    EXPECT_EQ((int)fake::sounds.size(), damage.samples_heard);
    EXPECT_EQ(fake::flips, 15500);
}

template <typename Case>
std::string case_name(const ::testing::TestParamInfo<Case> &info)
{
    std::string name;
    for (char c : info.param.name)
        name += std::isalnum((unsigned char)c) ? c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Matrix, DamagedMedia, ::testing::ValuesIn(damages()), case_name<Damage>);

// A folder with no picture in it, by name.
struct NoPicture {
    std::string name;
    std::function<void(const TempDir &)> apply;
};

void PrintTo(const NoPicture &case_, std::ostream *out)
{
    *out << case_.name;
}

class NotTheMediaFolder : public ::testing::TestWithParam<NoPicture> {};

TEST_P(NotTheMediaFolder, SaysSoInOneLineAndStopsBeforeTheFirstScene)
{
    DamagedRun run(GetParam().apply);
    run.run();
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "") << "a run that never starts has no music line";
    EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << "one line: " << run.errors;
    EXPECT_NE(run.errors.find(" in " + fs::canonical(run.dir.path()).string() + " "), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("media folder"), std::string::npos) << run.errors;
    EXPECT_EQ(fake::flips, 0);
    EXPECT_EQ(fake::fade_calls, 0);
    EXPECT_TRUE(fake::sounds.empty());
}

INSTANTIATE_TEST_SUITE_P(Matrix, NotTheMediaFolder,
                         ::testing::Values(NoPicture{"nothing at all",
                                                     [](const TempDir &d) {
                                                         for (const auto &entry : fs::directory_iterator(d.path()))
                                                             fs::remove(entry.path());
                                                     }},
                                           NoPicture{"the sounds but no picture",
                                                     [](const TempDir &d) {
                                                         for (const PictureEntry &p : picture_catalogue)
                                                             remove_file(d, p.file);
                                                     }}),
                         case_name<NoPicture>);

}  // namespace

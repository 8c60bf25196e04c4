// The fuzzer's finds (tests/fuzz/corpus) through the demo's loading path on
// every test run, and under AddressSanitizer and UBSan in the sanitizer
// build: the inputs that crash, hang or exhaust SDL_image or SDL_mixer
// never reach them, and the inputs the check lets through decode, or fail,
// cleanly.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fuzz/load_input.h"
#include "runtime/picture.h"
#include "support/helpers.h"

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> corpus(const std::string &part)
{
    std::vector<fs::path> files;
    for (const auto &entry : fs::directory_iterator(std::string(SOURCE_DIR) + "/tests/fuzz/corpus/" + part))
        files.push_back(entry.path());
    return files;
}

fuzz::Outcome load(const fs::path &file)
{
    std::string bytes = read_file(file.string());
    return fuzz::load_input((const std::uint8_t *)bytes.data(), bytes.size());
}

class FuzzCorpus : public ::testing::Test {
protected:
    void SetUp() override { fuzz::open_devices(); }
    void TearDown() override { fuzz::close_devices(); }
};

TEST_F(FuzzCorpus, WhatCrashesHangsOrExhaustsTheLibrariesIsRefusedBeforeTheyGetIt)
{
    std::vector<fs::path> files = corpus("refused");
    ASSERT_FALSE(files.empty());
    for (const fs::path &file : files) {
        // The check alone first: an input it let through would crash or
        // hang this test in the library, rather than fail it.
        std::string bytes = read_file(file.string()), reason;
        bool refused = fuzz::refused_by_check((const std::uint8_t *)bytes.data(), bytes.size(), reason);
        EXPECT_TRUE(refused) << file.filename() << " would reach the library";
        if (!refused)
            continue;
        fuzz::Outcome out = load(file);
        EXPECT_TRUE(out.refused) << file.filename();
        EXPECT_EQ(out.reason, reason) << file.filename();
    }
}

TEST_F(FuzzCorpus, WhatTheCheckLetsThroughDecodesOrFailsCleanly)
{
    std::vector<fs::path> files = corpus("passed");
    ASSERT_FALSE(files.empty());
    for (const fs::path &file : files) {
        fuzz::Outcome out = load(file);
        EXPECT_FALSE(out.refused) << file.filename() << ": " << out.reason;
        if (out.loaded && out.kind != fuzz::sample_kind) {
            EXPECT_GE(out.w, 1) << file.filename();
            EXPECT_LE(out.w, max_picture_side) << file.filename();
            EXPECT_GE(out.h, 1) << file.filename();
            EXPECT_LE(out.h, max_picture_side) << file.filename();
        }
    }
}

}  // namespace

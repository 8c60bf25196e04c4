// The demo's media, once: the twelve pictures by slot (file, format, colour
// key), the music and the five samples. The demo loads from this table, and
// the tests, the capture tool and the web build's preparation name the files
// through it. Plain data: a tool may use it without the demo's globals.
#pragma once

// What a picture file must be; SDL_image would read many more formats by
// their content, but the demo's pictures are only these.
enum class PictureFormat { gif, jpeg, png };

// The format's usual name, for messages: "GIF", "JPEG", "PNG".
constexpr const char *format_name(PictureFormat format)
{
    return format == PictureFormat::gif ? "GIF" : format == PictureFormat::jpeg ? "JPEG" : "PNG";
}

struct PictureEntry {
    const char *file;      // its name in the media folder
    PictureFormat format;  // what the file must be
    bool keyed;            // black is its colour key: black pixels let the screen show through
};

constexpr int picture_count = 12;

// Slot i of kuvat[] holds picture i. The comments say which scene draws it.
inline constexpr PictureEntry picture_catalogue[picture_count] = {
    {"lumovalogo.gif", PictureFormat::gif, false},   // 0: the intro's logo
    {"lumova1.gif", PictureFormat::gif, false},      // 1: scene 1's drifting picture
    {"mystikko.gif", PictureFormat::gif, true},      // 2: scene 2's sliding picture
    {"blaa.gif", PictureFormat::gif, true},          // 3: scene 2's stamps
    {"vors3.jpg", PictureFormat::jpeg, false},       // 4: scene 4's rotozoomed picture
    {"lumova2.jpg", PictureFormat::jpeg, true},      // 5: scene 5's sliding picture
    {"metsa.jpg", PictureFormat::jpeg, false},       // 6: scene 5's strip tile
    {"lepikkorapu.jpg", PictureFormat::jpeg, false}, // 7: scene 5's cut-in picture
    {"lumova3.jpg", PictureFormat::jpeg, false},     // 8: loaded and released, never drawn
    {"the_end.jpg", PictureFormat::jpeg, true},      // 9: the end title
    {"lumova.jpg", PictureFormat::jpeg, true},       // 10: the end's leaping picture
    {"blood.png", PictureFormat::png, true},         // 11: the end's streak
};

struct SampleEntry {
    const char *file;  // its name in the media folder
    const char *name;  // the demo's name for it: the global it loads into
};

constexpr int sample_count = 5;

// In loading order; sample_chunk(i) in runtime.h is the global of sample i.
inline constexpr SampleEntry sample_catalogue[sample_count] = {
    {"vorsenna.wav", "vorsenna"},  // when the intro hands over
    {"valahdys.wav", "valahdys"},  // when scene 2 hands over
    {"tajuu.wav", "tajuu"},        // in the middle of scene 4
    {"soikkeli.wav", "soikkeli"},  // when scene 4 hands over
    {"lepikko.wav", "lepikko"},    // at scene 5's first cut
};

// The background music, loaded into metsa.
inline constexpr const char *music_file = "soikkelimetsa.mp3";

// Whether a file name ends in an extension of the format (.gif; .jpg or
// .jpeg; .png), in lower case as the demo's names are.
constexpr bool name_fits_format(const char *file, PictureFormat format)
{
    const char *dot = nullptr;
    for (const char *p = file; *p != '\0'; p++) {
        if (*p == '.')
            dot = p;
    }
    if (dot == nullptr)
        return false;
    auto is = [dot](const char *ext) {
        const char *a = dot + 1;
        while (*a != '\0' && *ext != '\0' && *a == *ext) {
            a++;
            ext++;
        }
        return *a == '\0' && *ext == '\0';
    };
    switch (format) {
    case PictureFormat::gif:
        return is("gif");
    case PictureFormat::jpeg:
        return is("jpg") || is("jpeg");
    case PictureFormat::png:
        return is("png");
    }
    return false;
}

constexpr bool catalogue_names_fit()
{
    for (const PictureEntry &p : picture_catalogue) {
        if (!name_fits_format(p.file, p.format))
            return false;
    }
    return true;
}
static_assert(catalogue_names_fit(), "every picture's name says its format");

// Sharing a photo of the album as a person does: the share button, "Save to Pictures", twice.
// Each copy in the Pictures folder is named after the photo (the moment it was taken), under a
// free name, never over a file already there, and says which program wrote it just as a render
// on the command line does. "Open In" with no program for photos says so, and with one hands the
// photo on. Headless, on the manual clock, driven only by a script; judged by the files in the
// Pictures and private temporary folders, their tags, the screenshots and standard error.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "FileTags.h"
#include "PhoneScreen.h"
#include "Screenshot.h"
#include "Sentence.h"
#include "TavorinProfile.h"
#include "Wallpapers.h"

namespace acceptance {
namespace {

namespace fs = std::filesystem;

TEST(Sharing, SaveToPicturesNamesEachCopyAfterThePhotoNeverOverAFileThereAndSaysTheProgramAsTheCommandLine) {
    TavorinProfile profile("share");
    profile.returningUser();
    const fs::path photo = profile.scaledPhotograph(kMountains, 512, "2021:07:14 09:30:05");
    ASSERT_EQ(profile.import({photo}).status, 0);
    const fs::path pictures = profile.pictures();
    // A file of the person's own already has the photo's name.
    fs::create_directories(pictures);
    const fs::path theirs = pictures / "2021-07-14 09.30.05.jpg";
    std::ofstream(theirs) << "the person's own file";

    Script script;
    script.launch()
        .openPhoto(0)
        .shareShownPhoto()
        .tap(phone::kSheetSaveToPictures, 4, "Save to Pictures")
        .tap(phone::kShare, 1.5, "the share button again")
        .tap(phone::kSheetSaveToPictures, 4, "Save to Pictures again");
    const Outcome run = profile.runScript(script.text());
    ASSERT_EQ(run.status, 0) << run.err;

    const fs::path first = pictures / "2021-07-14 09.30.05 2.jpg", second = pictures / "2021-07-14 09.30.05 3.jpg";
    EXPECT_SENTENCE(ReadText(theirs) == "the person's own file", "the file already in Pictures is left as it was");
    EXPECT_SENTENCE(fs::is_regular_file(first) && fs::is_regular_file(second),
                    "the two copies are named after the moment the photo was taken, each under a free name: \"" +
                        first.filename().string() + "\" and \"" + second.filename().string() + "\"");
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(pictures)) ++files;
    EXPECT_SENTENCE(files == 3u, Said("Pictures holds the person's file and the two copies: ", files, " files"));

    // The command line's render of the same photo names the same program.
    const fs::path rendered = profile.folder() / "rendered.jpg";
    const Outcome render = profile.run({"-q", photo.string(), rendered.string()});
    ASSERT_EQ(render.status, 0) << render.err;
    const auto shared = TagOf(first, "Exif.Image.Software"), commandLine = TagOf(rendered, "Exif.Image.Software");
    EXPECT_SENTENCE(shared && commandLine && *shared == *commandLine && shared->rfind("Tavorin ", 0) == 0,
                    "the copy and the command line's render name the same program with its version: \"" +
                        shared.value_or("none") + "\" and \"" + commandLine.value_or("none") + "\"");
}

// With no program for photos (none in openers.json, the desktop's left out) "Open In" closed the
// sheet and nothing followed: nothing said, and the file written for the hand-off left behind.
TEST(Sharing, OpenInWithNoProgramForPhotosSaysSoAndLeavesNoFileAndWithOneHandsThePhotoOn) {
    TavorinProfile profile("open-in");
    profile.returningUser();
    const fs::path photo = profile.scaledPhotograph(kMountains, 512, "2021:07:14 09:30:05");
    ASSERT_EQ(profile.import({photo}).status, 0);
    const fs::path handOff = profile.privateTemporary() / "Tavorin.jpg";

    Script script;
    script.launch()
        .openPhoto(0)
        .shot("photo.png")
        .shareShownPhoto()
        .tap(phone::kSheetOpenIn, 2, "Open In")
        .shot("alert.png")
        .key("Escape", 1, "the alert's OK")
        .shot("dismissed.png");
    Outcome run = profile.runScript(script.text());
    ASSERT_EQ(run.status, 0) << run.err;

    // A strip of the alert's box left of its words, flat and light where the photo was.
    const Region strip{55, 275, 12, 90};
    const Screenshot shown(profile.shot("photo.png")), alert(profile.shot("alert.png"));
    const double light = alert.meanColour(strip).brightness(), spread = alert.brightnessSpread(strip);
    EXPECT_SENTENCE(light > 0.9 && spread < 0.02 && shown.brightnessSpread(strip) > 0.02,
                    Said("an alert stands over the photo (its box ", light, " light, ", spread, " spread)"));
    const std::string reason =
        "Open In: The photo could not be handed to another program. No program on this computer is set to open "
        "photos.";
    const bool said = run.err.find(reason) != std::string::npos;
    EXPECT_SENTENCE(said, Said("standard error gives the reason: \"", reason, "\"",
                               said ? std::string() : " (it says: " + run.err + ")"));
    const double back = Screenshot(profile.shot("dismissed.png")).meanDifference(shown, shown.whole());
    EXPECT_SENTENCE(back < 0.01, Said("OK leaves the photo as it was, nothing behind the alert (", back, " apart)"));
    EXPECT_SENTENCE(!fs::exists(handOff), "no file is left behind for the hand-off: " + handOff.string());
    EXPECT_SENTENCE(fs::is_regular_file(profile.privateTemporary() / "2021-07-14 09.30.05.jpg"),
                    "the sheet's own file, named after the photo, stays until the next sheet");

    // One program for photos: a small script that keeps a copy of what it is given.
    const fs::path program = profile.folder() / "viewer.sh", received = profile.folder() / "received.jpg";
    std::ofstream(program) << "#!/bin/sh\ncp \"$1\" \"" << received.string() << ".part\"\nmv \"" << received.string()
                           << ".part\" \"" << received.string() << "\"\n";
    ::chmod(program.c_str(), 0755);
    std::ofstream(profile.folder() / "config" / "tavorin" / "openers.json")
        << R"({"openers": [{"id": "viewer", "name": "Viewer", "types": ["public.image"], "exec": [")"
        << program.string() << R"(", "%f"]}]})";
    Script again;
    again.launch()
        .openPhoto(0)
        .shareShownPhoto()
        .tap(phone::kSheetOpenIn, 2, "Open In: the menu of programs")
        .tap(phone::kMenuOneProgram, 2, "the one program")
        .shot("handed.png");
    run = profile.runScript(again.text());
    ASSERT_EQ(run.status, 0) << run.err;
    // The program runs beside the test, in real time.
    hangguard::WaitUntil([&received] { return fs::exists(received); }, std::chrono::milliseconds(10));
    EXPECT_SENTENCE(SameBytes(received, handOff), "the program was handed the photo as " + handOff.string());
    const auto decoded = platform::DecodeImageFile(received.string(), platform::ImagePixelFormat::RGBA);
    EXPECT_SENTENCE(decoded && std::max(decoded->bitmap.width, decoded->bitmap.height) == 512u,
                    "what it was handed is the photo, 512 pixels on its long side");
    const double handed = Screenshot(profile.shot("handed.png")).meanDifference(shown, shown.whole());
    EXPECT_SENTENCE(handed < 0.01,
                    Said("after the hand-off the photo is shown as before, no alert (", handed, " apart)"));
}

}  // namespace
}  // namespace acceptance

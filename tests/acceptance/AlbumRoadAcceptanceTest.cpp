// The album road of the built program, walked as a person walks it on photos imported with
// `tavorin import`: an edit saved in a strong mode, still there after a relaunch, and a revert
// that waits for the library's question ("Don't Allow" keeps the edit) and gives the original
// back byte for byte; album editing that opens a colourful photograph as colourful as it is, and
// shows the photograph as it is while a finger is held on the edited picture; a
// delete, asked about the same way, that takes the photo out of the grid and the library, and
// keeps it out when the library's index is lost and made anew from the files; a grid left at its
// end whose deletes let it fit the screen, shown from its first row again; an album whose last
// photo is deleted, whose single view then offers nothing to act on, and whose grid is shown
// empty; a library on a
// read-only disk shown as it is, with an alert that says why nothing can be saved, and a delete
// in it refused with that reason, also when its last photos are only in the index's journal; a
// photo taken while a photo of the album is open, after which the album comes back on the photo
// left, the new one a swipe before it.
// Headless, on the manual clock, driven only by a script of taps, drags and keys; judged by the
// screenshots, the files and the library's rows.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "PhoneScreen.h"
#include "Screenshot.h"
#include "Sentence.h"
#include "TavorinProfile.h"
#include "Wallpapers.h"
#include "support/CameraPhoto.h"
#include "support/ReadOnlyTree.h"

namespace acceptance {
namespace {

namespace fs = std::filesystem;

// Two screenshots of one photo "look the same" within this mean difference (0 to 1 a channel),
// which covers the rendering's own small differences; an edit in a strong mode is far beyond it.
constexpr double kSameLook = 0.02;
constexpr double kStrongEdit = 0.06;

// A returning user's profile whose library holds the wallpaper, scaled down and imported; the
// photograph as its file holds it.
Screenshot ImportedPhotograph(const TavorinProfile& profile, const fs::path& wallpaper) {
    profile.returningUser();
    const fs::path photo = profile.scaledPhotograph(wallpaper, 512);
    EXPECT_EQ(profile.import({photo}).status, 0);
    return Photograph(photo);
}

TEST(AlbumRoad, AnEditSavedInAStrongModeIsThereAfterARelaunchAndARevertGivesTheOriginalBackByteForByte) {
    TavorinProfile profile("edit-revert");
    profile.returningUser();
    // A camera's JPEG with its Exif, colour profile and XMP, stored sideways.
    const fs::path camera = profile.folder() / "camera.jpg";
    const camera_photo::Bytes bytes = camera_photo::CameraPhoto(6);
    std::ofstream(camera, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    const Outcome imported = profile.import({camera});
    ASSERT_EQ(imported.status, 0) << imported.err;
    ASSERT_EQ(profile.photos().size(), 1u);
    const fs::path original = profile.photos()[0].original;
    EXPECT_SENTENCE(SameBytes(original, camera), "the library keeps the imported camera JPEG byte for byte");
    // Upright, the photo is 76 x 136.
    const Region picture = phone::Fitted(76, 136, phone::kSinglePhotoArea);

    Script edit;
    edit.launch()
        .openPhoto(0)
        .shot("original.png")
        .editShownPhotoInDramatic()
        .shot("edited.png")
        .tap(phone::kEditDone, 1, "Save: the sheet asks how")
        .tap(phone::kSaveSheetSave, 3, "the sheet's Save: the edit is saved into the photo")
        .shot("saved.png");
    const Outcome first = profile.runScript(edit.text());
    ASSERT_EQ(first.status, 0) << first.err;
    std::vector<LibraryRow> rows = profile.photos();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_SENTENCE(!rows[0].render.empty() && fs::exists(rows[0].render),
                    "the library's row says the photo is edited, and its render is there");
    EXPECT_SENTENCE(SameBytes(original, camera), "the save left the original as it was imported");
    const Screenshot before(profile.shot("original.png")), saved(profile.shot("saved.png"));
    const double savedChange = saved.meanDifference(before, picture);
    EXPECT_SENTENCE(savedChange > kStrongEdit, Said("the saved photo shows its edit: it differs from the original by ",
                                                    savedChange, " (more than ", kStrongEdit, ")"));

    // A new start of the program: the edit is still there, and Done offers the revert, which the
    // library asks about; "Don't Allow" leaves the edit on the screen, then the revert goes ahead.
    Script reopen;
    reopen.launch()
        .openPhoto(0)
        .shot("reopened.png")
        .editShownPhoto()
        .shot("editing.png")
        .tap(phone::kEditDone, 1, "Done, which says Revert for an edited photo opened unchanged: the library asks")
        .shot("asked.png")
        .tap(phone::kRevertDontAllow, 1.5, "the library's question answered: Don't Allow")
        .shot("refused.png")
        .tap(phone::kEditDone, 1, "Done again: the library asks again")
        .tap(phone::kRevertAllow, 2, "the library's question answered: Revert")
        .shot("reverted.png");
    const Outcome second = profile.runScript(reopen.text());
    ASSERT_EQ(second.status, 0) << second.err;
    const Screenshot reopened(profile.shot("reopened.png"));
    const double reopenedChange = reopened.meanDifference(before, picture);
    const double reopenedToSaved = reopened.meanDifference(saved, picture);
    EXPECT_SENTENCE(reopenedChange > kStrongEdit && reopenedToSaved < kSameLook,
                    Said("after a relaunch the photo shows as it was saved (", reopenedToSaved,
                         " from the saved look, ", reopenedChange, " from the original)"));
    const Region editingPicture = phone::Fitted(76, 136, phone::kEditingArea);
    const Screenshot editing(profile.shot("editing.png")), asked(profile.shot("asked.png"));
    const double askedChange = asked.meanDifference(editing, asked.whole());
    EXPECT_SENTENCE(askedChange > kStrongEdit,
                    Said("Done brings up the library's question over the screen (", askedChange, " from the edit)"));
    const double refusedToEditing = Screenshot(profile.shot("refused.png")).meanDifference(editing, editingPicture);
    EXPECT_SENTENCE(refusedToEditing < kSameLook, Said("after \"Don't Allow\" the photo is still open with its edit (",
                                                       refusedToEditing, " from its look before the question)"));

    rows = profile.photos();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_SENTENCE(rows[0].render.empty(), "after the revert the library's row says the photo is not edited");
    EXPECT_SENTENCE(SameBytes(rows[0].original, camera), "the original is back byte for byte as it was imported");
    const double revertedChange = Screenshot(profile.shot("reverted.png")).meanDifference(before, picture);
    EXPECT_SENTENCE(revertedChange < kSameLook,
                    Said("the reverted photo looks as the original did (", revertedChange, " apart)"));
}

// A script whose last line is the save sheet's Save: the save goes on through its indicator's
// timer before it reaches the library, and the end finished before it, the edit lost unsaid.
// One whose last line brings up the library's question before a revert: nobody is left to
// answer it, so the revert is not done, and the end does not wait for an answer.
TEST(AlbumRoad, ASaveTappedAsTheScriptEndsIsSavedAndARevertLeftUnansweredIsNotDone) {
    TavorinProfile profile("end-after-save");
    ImportedPhotograph(profile, kMountains);
    Script save;
    save.launch()
        .openPhoto(0)
        .editShownPhotoInDramatic()
        .tap(phone::kEditDone, 1, "Save: the sheet asks how")
        .tap(phone::kSaveSheetSave, 0, "the sheet's Save, and the script's end");
    const Outcome saved = profile.runScript(save.text());
    ASSERT_EQ(saved.status, 0) << saved.err;
    std::vector<LibraryRow> rows = profile.photos();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_SENTENCE(!rows[0].render.empty() && fs::exists(rows[0].render),
                    "the save tapped as the script ended put the edit into the library, its render there");

    Script revert;
    revert.launch().openPhoto(0).editShownPhoto().tap(phone::kEditDone, 0,
                                                      "Done, which says Revert: the library asks, and the script ends");
    const Outcome reverted = profile.runScript(revert.text());
    ASSERT_EQ(reverted.status, 0) << reverted.err;
    rows = profile.photos();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_SENTENCE(!rows[0].render.empty() && fs::exists(rows[0].render),
                    "the revert nobody allowed left the edit as it was");
    EXPECT_SENTENCE(reverted.err.find("left unfinished") == std::string::npos,
                    Said("the end did not wait for an answer (it says: ", reverted.err, ")"));
}

TEST(AlbumRoad, AlbumEditingAtNeutralKeepsAColourfulPhotographColourful) {
    TavorinProfile profile("neutral");
    const Screenshot photograph = ImportedPhotograph(profile, kMountains);
    const double own = photograph.meanSaturation(photograph.whole());
    ASSERT_SENTENCE(own > 0.2, Said("the photograph is colourful: mean saturation ", own));

    Script script;
    script.launch().openPhoto(0).shot("single.png").editShownPhoto().shot("editing.png");
    const Outcome run = profile.runScript(script.text());
    ASSERT_EQ(run.status, 0) << run.err;
    const double w = photograph.bitmap().width, h = photograph.bitmap().height;
    const double single =
        Screenshot(profile.shot("single.png")).meanSaturation(phone::Fitted(w, h, phone::kSinglePhotoArea));
    const double editing =
        Screenshot(profile.shot("editing.png")).meanSaturation(phone::Fitted(w, h, phone::kEditingArea));
    EXPECT_SENTENCE(std::abs(single - own) < kSaturationKept * own,
                    Said("the album shows the photo as colourful as it is: mean saturation ", single,
                         " against its own ", own, " (within ", kSaturationKept * 100, "%)"));
    EXPECT_SENTENCE(std::abs(editing - own) < kSaturationKept * own,
                    Said("album editing opens it as colourful as it is: mean saturation ", editing, " against its own ",
                         own, " (within ", kSaturationKept * 100, "%)"));
}

TEST(AlbumRoad, HoldingTheEditedPictureShowsThePhotographAsItIsUntilTheFingerLifts) {
    TavorinProfile profile("hold");
    const Screenshot photograph = ImportedPhotograph(profile, kMountains);
    const Region picture = phone::Fitted(photograph.bitmap().width, photograph.bitmap().height, phone::kEditingArea);
    const Point middle{picture.x + picture.width / 2, picture.y + picture.height / 2};

    Script script;
    script.launch()
        .openPhoto(0)
        .editShownPhotoInDramatic()
        .shot("edited.png")
        .press(middle, "a finger held on the picture")
        .wait(1)
        .shot("held.png")
        .wait(2, "still held")
        .shot("still-held.png")
        .release(1, "the finger lifted")
        .shot("released.png");
    const Outcome run = profile.runScript(script.text());
    ASSERT_EQ(run.status, 0) << run.err;

    const Screenshot edited(profile.shot("edited.png")), held(profile.shot("held.png")),
        stillHeld(profile.shot("still-held.png")), released(profile.shot("released.png"));
    const double edit = edited.lookDifference(picture, photograph, photograph.whole());
    ASSERT_SENTENCE(edit > kStrongEdit, Said("the edit shows: the picture looks ", edit,
                                             " from the photograph (more than ", kStrongEdit, ")"));
    for (const auto& [shot, when] : {std::pair{&held, "held"}, std::pair{&stillHeld, "held 2 s longer"}}) {
        const double look = shot->lookDifference(picture, photograph, photograph.whole());
        EXPECT_SENTENCE(look < kSameLook, Said(when, ", the picture is the photograph as it is, before the edit (",
                                               look, " from it, within ", kSameLook, ")"));
    }
    const double changed = held.meanDifference(edited, picture);
    EXPECT_SENTENCE(changed > kStrongEdit / 2, Said("the held picture differs from the edited one (", changed, ")"));
    const double back = released.meanDifference(edited, picture);
    EXPECT_SENTENCE(back < kSameLook, Said("on release the edit is back (", back, " from it)"));
}

TEST(AlbumRoad, ADeletedPhotoIsGoneFromTheGridAndTheLibraryAndStaysGoneWhenTheIndexIsMadeAnew) {
    TavorinProfile profile("delete");
    profile.returningUser();
    const fs::path mountains = profile.scaledPhotograph(kMountains, 512),
                   sunset = profile.scaledPhotograph(kSunset, 512);
    ASSERT_EQ(profile.import({mountains, sunset}).status, 0);
    ASSERT_EQ(profile.photos().size(), 2u);

    Script script;
    script.launch()
        .tap(phone::kAlbumButton, 1.2, "the album button: the grid of all photos")
        .shot("grid-before.png")
        .tap(phone::GridCell(1), 1.5, "the second photo of the grid: the photo alone")
        .shot("single.png")
        .tap(phone::kTrash, 1, "the trash button: the library asks")
        .tap(phone::kDeleteDontAllow, 1.5, "the library's question answered: Don't Allow")
        .shot("refused.png")
        .tap(phone::kTrash, 1, "the trash button again")
        .tap(phone::kDeleteAllow, 1.5, "the library's question answered: Delete")
        .tap(phone::kBack, 1.2, "back to the grid")
        .shot("grid-after.png");
    const Outcome run = profile.runScript(script.text());
    ASSERT_EQ(run.status, 0) << run.err;

    const Screenshot before(profile.shot("grid-before.png")), after(profile.shot("grid-after.png"));
    const double refusedToSingle = Screenshot(profile.shot("refused.png"))
                                       .meanDifference(Screenshot(profile.shot("single.png")), phone::kSinglePhotoArea);
    EXPECT_SENTENCE(refusedToSingle < kSameLook,
                    Said("after \"Don't Allow\" the photo is still shown as it was (", refusedToSingle, " apart)"));
    const double kept = after.meanDifference(before, phone::GridCellRegion(0));
    const double emptied = after.brightnessSpread(phone::GridCellRegion(1));
    EXPECT_SENTENCE(kept < kSameLook, Said("the first photo stays first in the grid (", kept, " apart)"));
    EXPECT_SENTENCE(emptied < 0.02,
                    Said("the deleted photo's place in the grid is empty (brightness spread ", emptied, ")"));
    const std::vector<LibraryRow> rows = profile.photos();
    EXPECT_SENTENCE(rows.size() == 1u, Said("the library lists ", rows.size(), " photo after the delete"));
    EXPECT_SENTENCE(profile.rows().size() == 2u && (profile.rows()[0].trashed != profile.rows()[1].trashed),
                    "the deleted photo's row is marked deleted, the other's is not");

    // The index is lost while the program is not running; the photos' files are all still there.
    fs::path deleted;
    for (const LibraryRow& row : profile.rows())
        if (row.trashed) deleted = row.original;
    ASSERT_FALSE(deleted.empty());
    const std::string deletedBytes = ReadText(deleted);
    for (const char* name : {"library.sqlite", "library.sqlite-wal", "library.sqlite-shm"})
        fs::remove(profile.library() / name);
    Script look;
    look.launch()
        .shot("alert.png")
        .key("Escape", 1, "the photo library's alert answered: OK")
        .tap(phone::kAlbumButton, 1.2, "the album button: the grid of all photos")
        .shot("grid-rebuilt.png");
    const Outcome again = profile.runScript(look.text());
    ASSERT_EQ(again.status, 0) << again.err;

    EXPECT_SENTENCE(again.err.find("index was missing; it was made anew from the 1 photo in the library's folder; "
                                   "albums and the settings of edits could not be recovered") != std::string::npos,
                    "the next start says the index was made anew from the 1 photo kept, and what was lost");
    const double box = Screenshot(profile.shot("alert.png")).meanColour({60, 260, 255, 120}).brightness();
    EXPECT_SENTENCE(box > 0.8, Said("an alert says it over the camera (brightness ", box, " where it stands)"));
    const Screenshot rebuilt(profile.shot("grid-rebuilt.png"));
    const double keptAgain = rebuilt.meanDifference(before, phone::GridCellRegion(0));
    const double stillEmpty = rebuilt.brightnessSpread(phone::GridCellRegion(1));
    EXPECT_SENTENCE(keptAgain < kSameLook, Said("the photo kept is first in the grid again (", keptAgain, " apart)"));
    EXPECT_SENTENCE(stillEmpty < 0.02,
                    Said("the deleted photo has not come back into the grid (brightness spread ", stillEmpty, ")"));
    EXPECT_SENTENCE(
        profile.rows().size() == 2u && profile.photos().size() == 1u,
        Said("the new index lists ", profile.rows().size(), " photos, ", profile.photos().size(), " not deleted"));
    const std::vector<LibraryRow> all = profile.rows();
    EXPECT_SENTENCE(std::any_of(all.begin(), all.end(), [&](auto& r) { return r.trashed && r.original == deleted; }),
                    "the deleted photo's row is marked deleted, its file kept for the days a delete keeps it");
    EXPECT_SENTENCE(!deletedBytes.empty() && ReadText(deleted) == deletedBytes, "its file is unchanged");
}

TEST(AlbumRoad, AGridLeftAtItsEndShowsItsFirstRowAgainOnceDeletesLetItFitTheScreen) {
    TavorinProfile profile("grid-after-deletes");
    profile.returningUser();
    // Fifteen wallpapers, and three of them again stored turned: 18 photos, six rows of the grid.
    const std::vector<fs::path> wallpapers = Wallpapers(15);
    if (wallpapers.size() < 15) GTEST_SKIP() << TooFewWallpapers(15, wallpapers.size());
    std::vector<fs::path> photos;
    for (const fs::path& wallpaper : wallpapers) photos.push_back(profile.scaledPhotograph(wallpaper, 256));
    for (int i = 0; i < 3; ++i) photos.push_back(profile.turnedPhotograph(wallpapers[i], 256));
    const Outcome imported = profile.import(photos);
    ASSERT_EQ(imported.status, 0) << imported.err;
    ASSERT_EQ(profile.photos().size(), 18u);

    Script script;
    script.launch()
        .tap(phone::kAlbumButton, 1.2, "the album button: the grid of all photos")
        .drag({187, 550}, {187, 100}, 0.3, 2, "the grid dragged up")
        .drag({187, 550}, {187, 100}, 0.3, 2, "the grid dragged to its end");
    // The grid at its end: the last photo at the bottom right of the screen.
    script.tap({328, 605}, 1.5, "the last photo: the photo alone");
    for (int i = 1; i <= 3; ++i)
        script.tap(phone::kTrash, 1, "the trash button: the library asks")
            .tap(phone::kDeleteAllow, 1.5, "the library's question answered: Delete (" + std::to_string(i) + " of 3)");
    script.tap(phone::kBack, 1.5, "All Photos: the grid of the 15 left").shot("grid-after.png");
    const Outcome run = profile.runScript(script.text());
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_SENTENCE(profile.photos().size() == 15u, Said("the library lists ", profile.photos().size(), " photos"));

    Script fresh;
    fresh.launch().tap(phone::kAlbumButton, 1.2, "the album button: the grid of all photos").shot("grid-fresh.png");
    const Outcome again = profile.runScript(fresh.text());
    ASSERT_EQ(again.status, 0) << again.err;

    // The 15 photos' five rows fill the screen under the bar.
    const Region grid{0, 44, 375, 623};
    const Screenshot after(profile.shot("grid-after.png")), opened(profile.shot("grid-fresh.png"));
    const double apart = after.meanDifference(opened, grid);
    EXPECT_SENTENCE(apart < kSameLook, Said("after the deletes the grid shows what a grid opened afresh shows, its "
                                            "first row under the bar (",
                                            apart, " apart)"));
    const double lastRow = after.brightnessSpread({0, 560, 375, 100});
    EXPECT_SENTENCE(
        lastRow > 0.05,
        Said("the bottom of the screen shows the fifth row's photos, no blank row (brightness spread ", lastRow, ")"));
}

TEST(AlbumRoad, AnAlbumWhoseLastPhotoIsDeletedOffersNothingToActOnAndGoesBackToItsEmptyGrid) {
    TavorinProfile profile("last-delete");
    ImportedPhotograph(profile, kMountains);
    ASSERT_EQ(profile.photos().size(), 1u);

    Script script;
    script.launch()
        .openPhoto(0)
        .shot("single.png")
        .tap(phone::kTrash, 1, "the trash button: the library asks")
        .tap(phone::kDeleteAllow, 1.5, "the library's question answered: Delete")
        .shot("emptied.png")
        .tap(phone::kShare, 1.5, "Share, with no photo to share")
        .tap(phone::kEdit, 1.5, "Edit, with no photo to edit")
        .shot("tapped.png")
        .tap(phone::kBack, 1.5, "All Photos: the grid")
        .shot("grid.png")
        .tap(phone::kAlbumCamera, 1.5, "the camera button: back to the camera")
        .shot("camera.png");
    const Outcome run = profile.runScript(script.text());
    ASSERT_SENTENCE(run.status == 0, Said("the program ran the script to its end and ended with status ", run.status,
                                          " (", run.err.substr(0, 200), ")"));
    EXPECT_SENTENCE(profile.photos().empty(), Said("the library lists ", profile.photos().size(), " photos"));

    const Screenshot single(profile.shot("single.png")), emptied(profile.shot("emptied.png"));
    // The bar's buttons: Share at the left, Edit in the middle, the bin at the right.
    for (const auto& [name, place] :
         {std::pair{"Share", Region{10, 630, 36, 28}}, std::pair{"Edit", Region{165, 634, 44, 20}},
          std::pair{"the bin", Region{333, 630, 28, 28}}}) {
        const double shown = single.brightnessSpread(place), left = emptied.brightnessSpread(place);
        EXPECT_SENTENCE(left < shown * 0.6, Said(name, " is dimmed once no photo is left (its brightness spread ",
                                                 shown, " with a photo, ", left, " without)"));
    }
    const double still = Screenshot(profile.shot("tapped.png")).meanDifference(emptied, emptied.whole());
    EXPECT_SENTENCE(still < kSameLook,
                    Said("taps on Share and Edit open no sheet and no editing (", still, " from before them)"));
    const Screenshot grid(profile.shot("grid.png"));
    const double empty = grid.brightnessSpread(phone::GridCellRegion(0));
    EXPECT_SENTENCE(empty < 0.02, Said("the grid shows no photo in its first place (brightness spread ", empty, ")"));
    const double camera = Screenshot(profile.shot("camera.png")).brightnessSpread(phone::kSinglePhotoArea);
    EXPECT_SENTENCE(camera > 0.05, Said("the camera's picture shows again (brightness spread ", camera, ")"));
}

TEST(AlbumRoad, APhotoTakenWhileAPhotoIsOpenLeavesTheAlbumOnThatPhotoWithTheNewOneBeforeIt) {
    TavorinProfile profile("photo-left");
    profile.returningUser();
    std::vector<fs::path> photos;
    for (const auto& [wallpaper, taken] :
         {std::pair{kMountains, "2021:07:14 09:30:05"}, std::pair{kSunset, "2021:07:15 19:10:00"},
          std::pair{kBackgrounds / "Wine_by_Jakkub_Mede.jpg", "2021:07:16 12:00:00"},
          std::pair{kBackgrounds / "Dragonfly_by_Bolly.jpg", "2021:07:17 08:45:00"},
          std::pair{kBackgrounds / "Bridge_by_Sander_Klootwijk.jpg", "2021:07:18 17:20:00"}})
        photos.push_back(profile.scaledPhotograph(wallpaper, 512, taken));
    const Outcome imported = profile.import(photos);
    ASSERT_EQ(imported.status, 0) << imported.err;
    ASSERT_EQ(profile.photos().size(), 5u);

    Script script;
    script.launch()
        .openPhoto(0)
        .shot("left.png")
        .tap(phone::kAlbumCamera, 1.5, "the camera button: back to the camera, the photo left open in the album")
        .tap(phone::kShutter, 3, "the shutter: a photo into the library")
        .tap(phone::kAlbumButton, 1.5, "the album button: the album as it was left")
        .shot("back.png")
        .wait(5, "a while later")
        .shot("later.png")
        .drag({60, 300}, {300, 300}, 0.3, 1.5, "a swipe to the right: the newer photo")
        .shot("newer.png");
    const Outcome run = profile.runScript(script.text());
    ASSERT_EQ(run.status, 0) << run.err;

    EXPECT_SENTENCE(profile.photos().size() == 6u, Said("the library lists ", profile.photos().size(), " photos"));
    const Screenshot left(profile.shot("left.png"));
    const double open = left.brightnessSpread(phone::kSinglePhotoArea);
    ASSERT_SENTENCE(open > 0.05, Said("the photo opened shows (brightness spread ", open, ")"));
    for (const auto& [name, when] : {std::pair{"back.png", "on coming back"}, std::pair{"later.png", "5 s later"}}) {
        const double apart = Screenshot(profile.shot(name)).meanDifference(left, left.whole());
        EXPECT_SENTENCE(
            apart < kSameLook,
            Said(when, " the album shows the photo left, under its date, as it was left (", apart, " apart)"));
    }
    const Screenshot newer(profile.shot("newer.png"));
    const double other = newer.meanDifference(left, phone::kSinglePhotoArea);
    const double shown = newer.brightnessSpread(phone::kSinglePhotoArea);
    EXPECT_SENTENCE(other > kStrongEdit && shown > 0.05,
                    Said("a swipe to the right shows the photo just taken (", other,
                         " from the photo left, brightness "
                         "spread ",
                         shown, ")"));
}

// A returning user's library of two wallpapers, imported.
Outcome ImportTwoPhotographs(const TavorinProfile& profile) {
    profile.returningUser();
    return profile.import({profile.scaledPhotograph(kMountains, 1200, "2021:07:14 09:30:05"),
                           profile.scaledPhotograph(kSunset, 1200, "2021:07:15 19:10:00")});
}

// A run on the read-only library of two photos said so on its standard error and in an alert
// over the camera ("alert.png"), and showed both photos in the grid ("grid.png").
void ExpectShownAsReadOnly(const TavorinProfile& profile, const Outcome& run) {
    EXPECT_SENTENCE(run.err.find("The photo library is read-only.") != std::string::npos,
                    "the program says on its standard error that the photo library is read-only");
    const double box = Screenshot(profile.shot("alert.png")).meanColour({60, 260, 255, 120}).brightness();
    EXPECT_SENTENCE(box > 0.8, Said("an alert says it over the camera (brightness ", box, " where it stands)"));
    const Screenshot grid(profile.shot("grid.png"));
    for (int cell = 0; cell < 2; ++cell) {
        const double spread = grid.brightnessSpread(phone::GridCellRegion(cell));
        EXPECT_SENTENCE(spread > 0.05, Said("photo ", cell + 1, " is in the grid (brightness spread ", spread, ")"));
    }
}

// Runs a script on the library made read-only: the start, the photo library's alert shot
// ("alert.png") and answered, then `then`'s steps. Nullopt, with `why`, when the library cannot
// be made read-only here.
std::optional<Outcome> RunOnReadOnlyLibrary(const TavorinProfile& profile, const std::function<void(Script&)>& then,
                                            std::string* why) {
    ReadOnlyTree readOnly(profile.library());
    if (!readOnly.made()) return *why = readOnly.why(), std::nullopt;
    Script script;
    script.launch().shot("alert.png").key("Escape", 1, "the photo library's alert answered: OK");
    then(script);
    return profile.runScript(script.text());
}

TEST(AlbumRoad, ALibraryOnAReadOnlyDiskShowsItsPhotosAndSaysWhyNothingCanBeSaved) {
    TavorinProfile profile("read-only");
    const Outcome imported = ImportTwoPhotographs(profile);
    ASSERT_EQ(imported.status, 0) << imported.err;
    const std::vector<LibraryRow> before = profile.rows();
    std::vector<std::string> bytes;
    for (const LibraryRow& row : before) bytes.push_back(ReadText(row.original));

    std::string why;
    const std::optional<Outcome> ran = RunOnReadOnlyLibrary(
        profile,
        [](Script& script) {
            script.shot("camera.png")
                .openPhoto(0)
                .shot("single.png")
                .tap(phone::kTrash, 1, "the trash button")
                .tap(phone::kDeleteAllow, 1.5, "the library's question answered: Delete")
                .shot("refused.png")
                .key("Escape", 1, "the error alert answered: OK")
                .tap(phone::kBack, 1.2, "back to the grid")
                .shot("grid.png");
        },
        &why);
    if (!ran) GTEST_SKIP() << why;
    const Outcome& run = *ran;
    ASSERT_EQ(run.status, 0) << run.err;

    ExpectShownAsReadOnly(profile, run);
    const Region albumButton{phone::kAlbumButton.x - 18, phone::kAlbumButton.y - 18, 36, 36};
    const double picture = Screenshot(profile.shot("camera.png")).brightnessSpread(albumButton);
    EXPECT_SENTENCE(picture > 0.05, Said("the album button shows the newest photo (brightness spread ", picture, ")"));
    const double refused = Screenshot(profile.shot("refused.png")).meanColour({60, 260, 255, 120}).brightness();
    EXPECT_SENTENCE(refused > 0.8,
                    Said("the delete is refused in an alert (brightness ", refused, " where it stands)"));
    const std::vector<LibraryRow> after = profile.rows();
    EXPECT_SENTENCE(after.size() == before.size() && profile.photos().size() == before.size(),
                    Said("the library still lists ", profile.photos().size(), " photos, none deleted"));
    bool same = after.size() == before.size();
    for (std::size_t i = 0; same && i < after.size(); ++i) same = ReadText(after[i].original) == bytes[i];
    EXPECT_SENTENCE(same, "every original is byte for byte as it was");
}

// A library ended before its index's journal was written back: its photos' rows are in the
// journal alone. The journal's shared memory is not there (a copy or a move leaves it behind)
// and the disk is read-only, so none can be made; the library opened as an empty album.
TEST(AlbumRoad, ALibraryWhoseLastPhotosAreInItsJournalAloneShowsThemOnAReadOnlyDisk) {
    TavorinProfile profile("journal-read-only");
    const Outcome imported = ImportTwoPhotographs(profile);
    ASSERT_EQ(imported.status, 0) << imported.err;
    ASSERT_EQ(profile.rows().size(), 2u);
    // A process that ends without closing the index: the rows taken out and written back into
    // the index's file, then put in again, into the journal only.
    const fs::path index = profile.library() / "library.sqlite";
    const pid_t child = fork();
    if (child == 0) {
        sqlite3* db = nullptr;
        bool done = sqlite3_open(index.c_str(), &db) == SQLITE_OK;
        for (const char* sql :
             {"PRAGMA wal_autocheckpoint=0", "CREATE TEMP TABLE kept AS SELECT * FROM asset", "DELETE FROM asset",
              "PRAGMA wal_checkpoint(TRUNCATE)", "INSERT INTO asset SELECT * FROM kept"})
            done = done && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
        _exit(done ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    fs::remove(index.string() + "-shm");
    ASSERT_GT(fs::file_size(index.string() + "-wal"), 0u);
    const auto libraryFiles = [&] {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(profile.library()))
            if (entry.is_regular_file()) files[entry.path().string()] = ReadText(entry.path());
        return files;
    };
    const std::map<std::string, std::string> files = libraryFiles();

    std::string why;
    const std::optional<Outcome> ran = RunOnReadOnlyLibrary(
        profile,
        [](Script& script) {
            script.tap(phone::kAlbumButton, 1.2, "the album button: the grid of all photos").shot("grid.png");
        },
        &why);
    if (!ran) GTEST_SKIP() << why;
    const Outcome& run = *ran;
    ASSERT_EQ(run.status, 0) << run.err;

    ExpectShownAsReadOnly(profile, run);
    EXPECT_SENTENCE(libraryFiles() == files,
                    Said("the library's ", files.size(),
                         " files, its index and journal among them, are byte for byte as they were"));
}

}  // namespace
}  // namespace acceptance

// The album on the main screen against a real library in a temporary folder: coming in and
// going back to the exact camera state, grid and single photo with their titles, album editing
// opened with the stored state and crop, Done and Cancel with their sheets, the edit saved,
// copied, exported, shared and reverted into the library, failures that write nothing and say
// why (an unreadable photo, a read-only library), and the
// home-screen shortcuts, which close the settings and the mode information too; the editing
// controls brought back to the modes on entering and leaving album editing; peek and pop on the
// grid and on the edited picture; a save refused as the program ends said on standard error.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/controls/CollectionView.h"
#include "app/controls/TypeSelectView.h"
#include "library/browser/PhotoCollectionView.h"
#include "model/CollectionObject.h"
#include "platform/foundation/NSLocalizedString.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/UIAlertPresentation.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIViewControllerPreviewing.h"
#include "support/AppHarness.h"
#include "support/PixelImage.h"
#include "support/ReadOnlyTree.h"
#include "ui/widgets/AmbrelActivityView.h"
#include "ui/animation/ViewUtility.h"

#include "AlbumFixture.h"

namespace {

// The mode and value are moved off their launch settings before the snapshot. The final equality
// checks can then pass only if leaving the album restores exactly this state, not a default.
TEST_F(AlbumTest, TheAlbumComesInOverTheCameraStateAndGivesItBackExactly) {
    open();
    selectMode("Low Light 1");
    // 0.37 is an arbitrary slider value. A return that reset the value would change
    // State::currentState() and fail the comparison at the end.
    TypeController::sharedInstance().modeType().setValue(0.37f);
    app->advance(0.2);
    // Taken after advance(0.2) so the value change has been applied; compared with EXPECT_EQ once
    // the camera item has been tapped.
    const State camera = State::currentState();
    const std::string cameraMode = modeName();

    tapView(screen().albumButtonView()->button());
    // waitFor steps the harness clock by 0.1 s up to four seconds, so the album showing is reached
    // without real time passing.
    ASSERT_TRUE(waitFor([this] { return !album().isHidden(); }));
    EXPECT_FALSE(screen().albumEditing()) << "only once the last cell has settled";
    // One more second lets the last cell settle, after which albumEditing is expected to report
    // true.
    app->advance(1);
    EXPECT_TRUE(screen().albumEditing());
    EXPECT_FALSE(screen().graphicsView()->graphicsView()->isAnimating()) << "the render loop stops";
    EXPECT_EQ(labelText(*screen().navigationItem().titleView()), album().assetGroupName());
    // In the grid the left bar item is a TitleButtonView titled "Albums"; in the single layout
    // further down the same item reads "All Photos".
    EXPECT_EQ(std::dynamic_pointer_cast<TitleButtonView>(screen().navigationItem().leftBarButtonItem()->customView())
                  ->title(),
              "Albums");
    // Every visible cell must end at the identity transform and full alpha, so no entry animation
    // may leave a cell scaled or faded.
    for (const auto& cell : album().collectionView()->visibleCells()) {
        EXPECT_EQ(cell->transform(), CGAffineTransformIdentity);
        EXPECT_FLOAT_EQ(cell->alpha(), 1);
    }

    // A tap on a photo: one photo, its date over its time.
    tapView(*album().collectionView()->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(1, 0)));
    // One second lets the change from the grid to the single layout run to its end.
    app->advance(1);
    EXPECT_EQ(album().photoCollectionLayout(), PhotoCollectionLayoutSingle);
    auto back = std::dynamic_pointer_cast<TitleButtonView>(screen().navigationItem().leftBarButtonItem()->customView());
    EXPECT_EQ(back->title(), "All Photos");
    // labelText joins the title view's labels with "|", giving "day|time". The test expects row
    // 1's photo to be dated today, and the time is built from the date the album itself reports
    // for the selected item.
    EXPECT_EQ(labelText(*screen().navigationItem().titleView()),
              "Today|" + AmbrelViewController::shortTimeTitle(*album().dateForIndexPath(album().selectedIndexPath())));
    // The "All Photos" item takes the single layout back to the grid.
    tapView(*back);
    app->advance(1);
    EXPECT_EQ(album().photoCollectionLayout(), PhotoCollectionLayoutGrid);

    // The camera item.
    tapView(*screen().navigationItem().rightBarButtonItem()->customView());
    // Once the camera item has been tapped, the album is hidden and editing is off. The state and
    // mode must equal the snapshots taken before entry.
    app->advance(1);
    EXPECT_TRUE(album().isHidden());
    EXPECT_FALSE(screen().albumEditing());
    EXPECT_EQ(State::currentState(), camera);
    EXPECT_EQ(modeName(), cameraMode);
}

// The selector is put on colour before entry and on adjust inside editing, so both entering and
// leaving have something to bring back to the modes.
TEST_F(AlbumTest, EnteringAndLeavingAlbumEditingBringTheControlsBackToTheModes) {
    open();
    TypeController& lists = TypeController::sharedInstance();
    // Three things must agree: the selector's type, the controller's current type, and the
    // collection view's selection, which must equal the mode type's selected object.
    auto expectModesShown = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(screen().typeSelectView()->type(), TypeController::TypeSelectionMode);
        EXPECT_EQ(screen().type(), &lists.modeType());
        EXPECT_EQ(screen().collectionView()->selectedObject(), lists.modeType().selectedObject());
    };
    screen().typeSelectView()->setType(TypeController::TypeSelectionColor);
    app->advance(0.5);
    // ASSERT rather than EXPECT: if the switch to colour had not happened, the later checks that
    // modes are shown again would prove nothing.
    ASSERT_EQ(screen().type(), &lists.colorType());
    enterAlbum();
    editPhoto(0);
    expectModesShown("on entering album editing");
    // The picker lies above the slider again, so that it takes its own taps.
    const auto& order = screen().view()->subviews();
    // `at` gives each view's position in the list. EXPECT_GT then means the picker comes after the
    // slider, that is, above it.
    auto at = [&order](const std::shared_ptr<UIView>& view) { return std::find(order.begin(), order.end(), view); };
    EXPECT_GT(at(screen().collectionView()), at(screen().slideView()));

    screen().typeSelectView()->setType(TypeController::TypeSelectionAdjust);
    app->advance(0.5);
    collapse();
    // Cancel is tapped and backInAlbum is asserted without any sheet being answered, so the test
    // expects no question here.
    tapView(*screen().albumEditCancelButtonView());
    app->advance(1);
    ASSERT_TRUE(backInAlbum());
    tapView(*screen().navigationItem().rightBarButtonItem()->customView());
    app->advance(1);
    expectModesShown("back on the camera");
}

// TZ is set to UTC and tzset makes the C library re-read it, so the titles do not depend on the
// machine's zone. A failing EXPECT does not return, so the unsetenv at the end always runs.
TEST_F(AlbumTest, TitlesAreEnglishDatesInLocalTime) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // 1733788800 divides by 86400, so it is a UTC midnight; `now` is 15:00 on that day.
    const std::time_t now = 1733788800 + 15 * 3600;  // December 10, 2024, 15:00
    struct Case {
        double when;
        const char* day;
        const char* time;
    };
    // Traced cases. Midnight plus 9 h 5 min is on the same day as `now`: "Today", "9:05 AM". One
    // hour before midnight is the day before: "Yesterday", "11:00 PM". One second before the
    // previous midnight is two days back: a full date, with 23:59:59 shown as "11:59 PM" because
    // seconds are dropped. Another UTC midnight plus 12 h 41 min checks that the noon hour prints
    // as 12.
    for (const Case& c : std::vector<Case>{{1733788800.0 + 9 * 3600 + 5 * 60, "Today", "9:05 AM"},
                                           {1733788800.0 - 3600, "Yesterday", "11:00 PM"},
                                           {1733788800.0 - 86400 - 1, "December 8, 2024", "11:59 PM"},
                                           {1704067200.0 + 12 * 3600 + 41 * 60, "January 1, 2024", "12:41 PM"}}) {
        // `now` is passed in explicitly, so "Today" and "Yesterday" are judged against the fixed
        // time and not the real clock.
        EXPECT_EQ(AmbrelViewController::relativeDateTitle(c.when, now), c.day);
        EXPECT_EQ(AmbrelViewController::shortTimeTitle(c.when), c.time);
    }
    ::unsetenv("TZ");
    ::tzset();
}

TEST_F(AlbumTest, EditingOpensWithTheStoredStateAndCropAndCancelLeavesItAlone) {
    open();
    enterAlbum();
    const auto before = app->photos();
    // open() sets editedPhoto on every launch, so the library always holds one photo with a stored
    // edit.
    editPhoto(0);  // the newest: the photo with a stored edit
    // The stored crop is the centred half: origin 0.25, 0.25 with width and height 0.5, in
    // fractions of the photo.
    EXPECT_EQ(TypeConstants::sharedInstance().cropAdjustmentRelativeCropRect, CGRectMake(0.25, 0.25, 0.5, 0.5));
    ASSERT_TRUE(screen().albumEditAssetState());
    EXPECT_EQ(*screen().albumEditAssetState(), State::currentState()) << "the stored state read back";
    const UIImagePtr shown = screen().graphicsView()->unprocessedImage();
    const UIImagePtr cropped = screen().graphicsView()->croppedImage();
    ASSERT_TRUE(shown && cropped);
    // The lighter band fills the middle third of the photo and two thirds of its centred crop: a
    // fifth of the way down is outside it in the photo and inside it in the crop.
    auto bandAtFifth = [](const UIImagePtr& image) {
        const std::size_t w = pixelimage::width(image), h = pixelimage::height(image);
        // Only the first channel is compared, and it must be brighter by more than 30 levels so
        // that noise from decoding does not count.
        return pixelimage::at(image, w / 2, h / 5)[0] > pixelimage::at(image, w / 2, 0)[0] + 30;
    };
    EXPECT_FALSE(bandAtFifth(shown));
    EXPECT_TRUE(bandAtFifth(cropped)) << "the shown picture is the stored crop";
    collapse();
    // The Done button reads "Revert" while the state equals the stored one; after a change on a
    // photo without a stored edit it reads "Save".
    EXPECT_EQ(doneTitle(), "Revert") << "unchanged from what is stored";

    // Cancel unchanged: back at once.
    tapView(*screen().albumEditCancelButtonView());
    app->advance(1);
    // Cancel with nothing changed returns without any sheet.
    EXPECT_EQ(UIAlertPresentation::shown(), nullptr);
    EXPECT_TRUE(backInAlbum());
    // Leaving clears the crop and the cropped image, so the next photo does not open with this
    // photo's crop.
    EXPECT_TRUE(CGRectIsEmpty(TypeConstants::sharedInstance().cropAdjustmentRelativeCropRect)) << "the crop cleared";
    EXPECT_FALSE(screen().graphicsView()->croppedImage());

    // A photo without a stored edit: the default state, "Save"; a change asks before discarding.
    editPhoto(1);
    EXPECT_FALSE(screen().albumEditAssetState());
    EXPECT_TRUE(CGRectIsEmpty(TypeConstants::sharedInstance().cropAdjustmentRelativeCropRect));
    // changeMode always picks a mode different from the selected one, so the state surely differs
    // from the default.
    changeMode();
    collapse();
    EXPECT_EQ(doneTitle(), "Save");
    tapView(*screen().albumEditCancelButtonView());
    // The sheet is read without advancing the clock: tapping Cancel presents it at once.
    EXPECT_EQ(shownButtons(), (std::vector<std::string>{"Discard Changes", "Cancel"}));
    // The sheet's own "Cancel" keeps the edit open; only "Discard Changes" leaves.
    tapSheet("Cancel");
    EXPECT_FALSE(backInAlbum()) << "still editing";
    tapView(*screen().albumEditCancelButtonView());
    tapSheet("Discard Changes");
    app->advance(1);
    EXPECT_TRUE(backInAlbum());
    const auto after = app->photos();
    ASSERT_EQ(after.size(), before.size());
    // Each photo's stored state is compared with its copy from before entry; Discard must leave
    // every one as it was.
    for (std::size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i].state, before[i].state) << "nothing written";
}

TEST_F(AlbumTest, AStoredEditWhoseSettingsCannotBeReadOpensAtTheDefaultsAndSaysWhy) {
    open();
    auto library = PHPhotoLibrary::sharedPhotoLibrary();
    ASSERT_TRUE(library);
    // The SQL writes straight into the library's database and replaces the data of every row in
    // the edit table. It runs before the album is entered, so the first read already sees it.
    ASSERT_EQ(
        sqlite3_exec(library->store().database(), "UPDATE edit SET data = x'00ff7b7b'", nullptr, nullptr, nullptr),
        SQLITE_OK);
    enterAlbum();
    // Standard error is captured only around editPhoto, so the message found belongs to opening
    // the stored edit.
    testing::internal::CaptureStderr();
    editPhoto(0);  // the newest: the photo with a stored edit
    const std::string said = testing::internal::GetCapturedStderr();
    // With no state and an empty crop, the editor opens at the defaults instead of refusing to
    // open.
    EXPECT_FALSE(screen().albumEditAssetState());
    EXPECT_TRUE(CGRectIsEmpty(TypeConstants::sharedInstance().cropAdjustmentRelativeCropRect)) << "the defaults";
    EXPECT_NE(said.find("stored editing settings could not be read"), std::string::npos) << said;
}

TEST_F(AlbumTest, DoneFollowsTheTitleTheFileTypeAndTheSaveMethod) {
    struct Case {
        const char* what;
        int saveType, method;
        bool change;
        std::vector<std::string> sheet;  // empty: no question
        int photosAdded;
        bool editKept;  // the edited photo keeps its stored state
    };
    const std::string saveSheet =
        "Saving allows your changes to be edited or undone. Export creates a copy with permanent changes.";
    // Read from the table: with save type 0 the method decides (0 asks, 1 saves in place, 2 saves
    // a copy, 3 exports), while types 1 (PNG) and 2 (TIFF) export whatever the method. Each case
    // launches a fresh application with its settings.
    const std::vector<Case> cases = {
        {"unchanged: revert", 0, 1, false, {}, 0, false},
        {"PNG exports without asking", 1, 0, true, {}, 1, true},
        {"TIFF exports without asking", 2, 1, true, {}, 1, true},
        {"ask", 0, 0, true, {"Save", "Save as Copy", "Export", "Cancel"}, 0, true},
        {"save in place", 0, 1, true, {}, 0, true},
        {"save as copy", 0, 2, true, {}, 1, true},
        {"export", 0, 3, true, {}, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AppLaunch launch;
        launch.settings = [&c](AmbrelAppSettings& settings) {
            settings.setSaveType(static_cast<SaveType>(c.saveType));
            settings.setAlbumSaveMethod(static_cast<SaveMethod>(c.method));
        };
        open(launch);
        enterAlbum();
        // The photo count before Done, against which photosAdded is checked.
        const std::size_t count = app->photos().size();
        editPhoto(0);
        if (c.change) changeMode();
        collapse();
        // Captured after the collapse and before Done, as the reference for the state that the
        // saved photo or copy must carry.
        const State edited = State::currentState();
        tapView(*screen().albumEditDoneButtonView());
        // An unchanged edit makes Done a revert, which the photo library confirms with its own
        // question.
        if (!c.change) answerLibrary("Revert");
        if (!c.sheet.empty()) {
            ASSERT_NE(UIAlertPresentation::shown(), nullptr);
            EXPECT_EQ(UIAlertPresentation::shown()->title, saveSheet);
            EXPECT_EQ(shownButtons(), c.sheet);
            // Cancel on the sheet writes nothing. The harness is destroyed and `continue` skips
            // the library checks; the next case opens a new harness.
            tapSheet("Cancel");
            EXPECT_FALSE(backInAlbum());
            app.reset();
            continue;
        }
        ASSERT_TRUE(waitFor([this] { return backInAlbum(); })) << "back in the album";
        // No activity view is left modal after the save.
        EXPECT_EQ(AmbrelActivityView::modal().current(), nullptr);
        EXPECT_TRUE(waitFor([] { return !UIApplication::sharedApplication().isIgnoringInteractionEvents(); }))
            << "touches back";
        const auto library = app->photos();
        EXPECT_EQ(library.size(), count + c.photosAdded);
        // editedInLibrary refreshes the `photos` member and points into it, so `stored` stays
        // valid only until that function is called again.
        const AppHarness::LibraryPhoto* stored = editedInLibrary();
        EXPECT_EQ(stored != nullptr, c.editKept);
        if (std::string(c.what) == "save in place") {
            ASSERT_TRUE(stored);
            EXPECT_EQ(*stored->state, edited) << "the adjustment data decodes to the saved state";
            EXPECT_EQ(album().selectedIndexPath().item, 0);
        }
        if (c.photosAdded) {
            EXPECT_EQ(album().selectedIndexPath().item, 0) << "the new photo at row 0";
            const auto& newest = library.back();
            const std::string ext = newest.original.extension().string();
            // The expected extension follows the save type: 1 gives .png, 2 gives .tif or .tiff,
            // and anything else .jpg or .jpeg. The newest photo is taken to be the last entry of
            // the list.
            const std::vector<std::string> types = c.saveType == 1   ? std::vector<std::string>{".png"}
                                                   : c.saveType == 2 ? std::vector<std::string>{".tif", ".tiff"}
                                                                     : std::vector<std::string>{".jpg", ".jpeg"};
            EXPECT_NE(std::find(types.begin(), types.end(), ext), types.end()) << newest.original;
            // Only save type 0 with method 2 keeps an edit. For example, "save as copy" (0, 2)
            // must carry `edited`, while "PNG exports" (1, 0) or "export" (0, 3) must carry none.
            if (c.method != 2 || c.saveType != 0) EXPECT_FALSE(newest.state) << "an export carries no edit";
            else EXPECT_EQ(newest.state, edited) << "a copy carries the edit";
        }
        if (std::string(c.what) == "unchanged: revert") {
            // After the revert, opening the same photo again must find no stored state.
            editPhoto(0);
            EXPECT_FALSE(screen().albumEditAssetState()) << "the next entry opens in the default state";
        }
        app.reset();
    }
}

TEST_F(AlbumTest, AnUnreadablePictureIsSaidWritesNothingAndLeavesTheEditOpen) {
    AppLaunch launch;
    // Method 1, the save in place, so a Done that succeeded would write to the library.
    launch.settings = [](AmbrelAppSettings& settings) { settings.setAlbumSaveMethod(static_cast<SaveMethod>(1)); };
    open(launch);
    enterAlbum();
    editPhoto(1);
    changeMode();
    collapse();
    // The original becomes unreadable while it is being edited.
    const auto before = app->photos();
    // Every original is overwritten with plain text, so whichever file the save or share reads,
    // decoding fails.
    for (const auto& photo : before) std::ofstream(photo.original, std::ios::trunc) << "not a picture";
    // Done and Share are tried on the same open edit. The first failure must leave editing open,
    // so the second button acts on the same state.
    for (const char* button : {"Done", "Share"}) {
        SCOPED_TRACE(button);
        tapView(std::string(button) == "Done" ? *screen().albumEditDoneButtonView()
                                              : *screen().albumEditShareButtonView());
        app->advance(1);
        EXPECT_EQ(AmbrelActivityView::modal().current(), nullptr);
        EXPECT_FALSE(UIApplication::sharedApplication().isIgnoringInteractionEvents()) << "touches back";
        EXPECT_FALSE(backInAlbum()) << "still editing";
        EXPECT_EQ(screen().presentedViewController(), nullptr) << "nothing presented";
        ASSERT_NE(UIAlertPresentation::shown(), nullptr) << "the failure is said";
        EXPECT_EQ(UIAlertPresentation::shown()->title, "Share Error");
        // rfind with position 0 returning 0 means the message starts with the description and the
        // delimiter; whatever reason follows is not fixed.
        EXPECT_EQ(UIAlertPresentation::shown()->message.rfind(
                      "The photo could not be read." + NSLocalizedString("ErrorDelimiterKey"), 0),
                  0u)
            << UIAlertPresentation::shown()->message;
        // The alert is dismissed by its cancel index rather than by a tap, and the library is then
        // checked after each button.
        UIAlertPresentation::shown()->dismissWithIndex(UIAlertPresentation::shown()->cancelIndex());
        app->advance(0.5);
        const auto after = app->photos();
        ASSERT_EQ(after.size(), before.size());
        for (std::size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i].state, before[i].state);
    }
}

// The error alert's text: its description with a reason after the delimiter.
void expectSaidWithReason(const std::string& message) {
    // Worked case: for "A" + delimiter, `at` is 1 and at + size equals the message length, so the
    // second check fails; at least one character of reason must follow.
    const std::string delimiter = NSLocalizedString("ErrorDelimiterKey");
    const std::size_t at = message.find(delimiter);
    EXPECT_NE(at, std::string::npos) << "a reason: " << message;
    EXPECT_LT(at + delimiter.size(), message.size()) << message;
}

TEST_F(AlbumTest, AChangeTheLibraryRefusesIsSaidAndLeavesTheEditOpen) {
    const struct {
        const char* what;
        // Read from the table: 1 saves in place, 2 saves a copy, 3 exports, and the last case
        // reverts an unchanged edit.
        int method;  // the album save method (Revert: the edited photo unchanged)
        bool change;
    } cases[] = {
        {"save in place", 1, true},
        {"save as copy", 2, true},
        {"export", 3, true},
        {"revert", 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AppLaunch launch;
        launch.settings = [&c](AmbrelAppSettings& settings) {
            settings.setAlbumSaveMethod(static_cast<SaveMethod>(c.method));
        };
        open(launch);
        enterAlbum();
        editPhoto(0);  // the newest, the one with a stored edit
        if (c.change) changeMode();
        collapse();
        const State edited = State::currentState();
        const auto before = app->photos();
        {
            // The inner block bounds ReadOnlyTree's life. After it the test expects the library
            // writable again, which the retry of Done below depends on.
            ReadOnlyTree damage(PHPhotoLibrary::defaultLibraryPath());
            // GTEST_SKIP returns from the whole test body, so the remaining cases of the loop do
            // not run either.
            if (!damage.made()) GTEST_SKIP() << damage.why();
            tapView(*screen().albumEditDoneButtonView());
            // A revert is first confirmed by the library's question, and only then refused.
            if (!c.change) answerLibrary("Revert");
            ASSERT_TRUE(waitFor([] { return UIAlertPresentation::shown() != nullptr; })) << "the failure is said";
            UIAlertPresentation& alert = *UIAlertPresentation::shown();
            EXPECT_EQ(alert.title, "Share Error");
            expectSaidWithReason(alert.message);
            EXPECT_EQ(AmbrelActivityView::modal().current(), nullptr);
            EXPECT_FALSE(backInAlbum()) << "still editing";
            // The failure must leave every setting as it was, so the retry below saves the same
            // edit.
            EXPECT_EQ(State::currentState(), edited) << "with every setting as before";
            // The OK button is tapped at the centre of its frame, as a touch would be, rather than
            // dismissed by index.
            const CGRect ok = alert.buttonFrame(alert.indexOfButton("OK"));
            app->tap({CGRectGetMidX(ok), CGRectGetMidY(ok)});
            app->advance(0.5);
            EXPECT_EQ(UIAlertPresentation::shown(), nullptr);
            EXPECT_FALSE(UIApplication::sharedApplication().isIgnoringInteractionEvents()) << "touches back";
        }
        const auto after = app->photos();
        // Neither the photo count nor any stored state may change: a refused write leaves nothing
        // half done.
        ASSERT_EQ(after.size(), before.size()) << "nothing was written";
        for (std::size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i].state, before[i].state);
        // Mended, Done again goes through.
        tapView(*screen().albumEditDoneButtonView());
        if (!c.change) answerLibrary("Revert");
        EXPECT_TRUE(waitFor([this] { return backInAlbum(); })) << "back in the album";
        EXPECT_EQ(UIAlertPresentation::shown(), nullptr)
            << (UIAlertPresentation::shown() ? UIAlertPresentation::shown()->message : "");
        app->advance(1);  // the photo's flight back into the album ends
        app.reset();
    }
}

TEST_F(AlbumTest, ADeleteTheLibraryRefusesIsSaid) {
    open();
    enterAlbum();
    ASSERT_NO_FATAL_FAILURE(showPhoto(1));
    const std::size_t count = app->photos().size();
    // The bin is the toolbar's last item, and it acts on the photo shown alone.
    UIView& trash = *screen().photoCollectionToolbar()->items().back()->view();
    {
        ReadOnlyTree damage(PHPhotoLibrary::defaultLibraryPath());
        if (!damage.made()) GTEST_SKIP() << damage.why();
        tapView(trash);
        // The library confirms the delete first; the refusal comes after the confirmation.
        answerLibrary("Delete");
        ASSERT_TRUE(waitFor([] { return UIAlertPresentation::shown() != nullptr; })) << "the failure is said";
        EXPECT_EQ(UIAlertPresentation::shown()->title, "Share Error");
        expectSaidWithReason(UIAlertPresentation::shown()->message);
        EXPECT_FALSE(UIApplication::sharedApplication().isIgnoringInteractionEvents());
        UIAlertPresentation::shown()->dismissWithIndex(UIAlertPresentation::shown()->cancelIndex());
        app->advance(0.5);
    }
    // The refused delete keeps every photo.
    EXPECT_EQ(app->photos().size(), count);
}

// The album's last photo deleted leaves a single layout with nothing in it: its toolbar offers
// nothing to act on, and "All Photos" goes back to the empty grid. Going back had the
// collection reload an item that no longer was there, which ended the program.
TEST_F(AlbumTest, DeletingTheAlbumsLastPhotoOffersNothingToActOnAndGoesBackToAnEmptyGrid) {
    open();
    enterAlbum();
    ASSERT_NO_FATAL_FAILURE(showPhoto(0));
    const auto& items = screen().photoCollectionToolbar()->items();
    auto edit = std::dynamic_pointer_cast<ButtonView>(items[2]->customView());
    ASSERT_TRUE(edit);
    // `left` counts the photos still there. With two photos it runs 2 and then 1, and each round
    // checks that the items are enabled, deletes the photo shown, and waits for the count to drop
    // to left - 1.
    for (std::size_t left = app->photos().size(); left > 0; --left) {
        EXPECT_TRUE(items.front()->isEnabled() && edit->isEnabled() && items.back()->isEnabled())
            << left << " photos left: Share, Edit and the bin act on the one shown";
        tapView(*items.back()->view());
        ASSERT_NO_FATAL_FAILURE(answerLibrary("Delete"));
        // The lambda captures `left` by reference, so it waits for the current round's count.
        ASSERT_TRUE(waitFor([&] { return app->photos().size() == left - 1; })) << "the delete of photo " << left;
        app->advance(1);
    }
    EXPECT_FALSE(items.front()->isEnabled()) << "Share";
    EXPECT_FALSE(edit->isEnabled()) << "Edit";
    EXPECT_FALSE(items.back()->isEnabled()) << "the bin";
    // A tap on the dimmed Share shows no sheet.
    tapView(*items.front()->view());
    app->advance(1);
    EXPECT_EQ(UIAlertPresentation::shown(), nullptr);

    // The left item is "All Photos", which takes the empty single layout back to the grid.
    tapView(*screen().navigationItem().leftBarButtonItem()->customView());
    app->advance(1.5);
    EXPECT_EQ(album().photoCollectionLayout(), PhotoCollectionLayoutGrid);
    EXPECT_FALSE(album().isHidden());
    // The grid shows zero items, and touches are not left blocked by the layout change.
    EXPECT_EQ(album().collectionView()->numberOfItemsInSection(0), 0);
    EXPECT_FALSE(UIApplication::sharedApplication().isIgnoringInteractionEvents());
}

TEST_F(AlbumTest, ShareShowsTheSheetAtShareAndWritesNothing) {
    open();
    enterAlbum();
    editPhoto(0);
    collapse();
    const std::size_t count = app->photos().size();
    tapView(*screen().albumEditShareButtonView());
    app->advance(1);
    ASSERT_NE(UIAlertPresentation::shown(), nullptr) << "the share sheet";
    EXPECT_EQ(UIAlertPresentation::shown()->anchorView.lock(), screen().albumEditShareButtonView());
    EXPECT_EQ(AmbrelActivityView::modal().current(), nullptr);
    EXPECT_EQ(app->photos().size(), count);
    UIAlertPresentation::shown()->dismissWithIndex(UIAlertPresentation::shown()->cancelIndex());
    app->advance(0.5);
}

// The share sheet's activities borrow two things from the main screen, which the application
// lends them at start: the browser's share button, where the "Open In" menus stand (after the
// sheet, and after the square crop), and the main bar's title look for the crop's own bar.
// On a pad a menu with no anchor stood in the top left corner, over the album's title.
TEST_F(AlbumTest, TheSharesMenusStandAtTheShareButtonAndTheSquareCropTitlesAsTheMainBar) {
    AppLaunch pad;
    pad.profile = UIDeviceProfile::pad();
    open(pad);
    // The openers file is written beside the user defaults store, with two entries: one for any
    // image and one for the square-crop type. Each runs `true` with the file, which does nothing.
    const std::filesystem::path openers = UserDefaults::standardStorePath().parent_path() / "openers.json";
    std::filesystem::create_directories(openers.parent_path());
    std::ofstream(openers) << R"({"openers": [{"id": "viewer", "name": "Viewer", "types": ["public.image"],
                                               "exec": ["true", "%f"]},
                                              {"id": "gram", "name": "Gram", "types": ["com.instagram.exclusivegram"],
                                               "exec": ["true", "%f"]}]})";
    // Only these openers, none of the desktop's, whatever the test ends in.
    struct OnlyTheseOpeners {
        // Members are initialised before the constructor body runs, so the old value is read
        // before setenv overwrites it. The destructor restores or removes the variable on any
        // exit, including a failing ASSERT's return.
        const char* was = std::getenv("TAVORIN_DESKTOP_OPENERS");
        const std::optional<std::string> before = was ? std::optional<std::string>(was) : std::nullopt;
        OnlyTheseOpeners() { ::setenv("TAVORIN_DESKTOP_OPENERS", "0", 1); }
        ~OnlyTheseOpeners() {
            if (before) ::setenv("TAVORIN_DESKTOP_OPENERS", before->c_str(), 1);
            else ::unsetenv("TAVORIN_DESKTOP_OPENERS");
        }
    } onlyThese;
    enterAlbum();
    ASSERT_NO_FATAL_FAILURE(showPhoto(0));
    const std::shared_ptr<UIView> share = screen().photoCollectionToolbar()->items().front()->view();
    ASSERT_TRUE(share);
    // The share button's frame in window coordinates (`nullptr` as the target view), compared with
    // the menu's button frames.
    const CGRect shareFrame = share->convertRectToView(share->bounds(), nullptr);
    // The menu stands at the button: its buttons reach over it, above it.
    auto expectAtShare = [&](const char* when) {
        SCOPED_TRACE(when);
        UIAlertPresentation* menu = UIAlertPresentation::shown();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->title, "Open In");
        EXPECT_EQ(menu->anchorView.lock(), share);
        const CGRect first = menu->buttonFrame(0);
        EXPECT_LT(CGRectGetMinX(first), CGRectGetMaxX(shareFrame));
        EXPECT_GT(CGRectGetMaxX(first), CGRectGetMinX(shareFrame));
        EXPECT_LE(CGRectGetMaxY(first), CGRectGetMinY(shareFrame));
        EXPECT_GT(CGRectGetMinY(first), CGRectGetMinY(shareFrame) - 300);
        tapSheet("Cancel");
    };

    tapView(*share);
    app->advance(1);
    // Choosing "Open In" on the share sheet brings up the openers' menu.
    tapSheet("Open In");
    expectAtShare("Open In");

    tapView(*share);
    app->advance(1);
    // The square-crop type presents its own navigation controller over the main one.
    tapSheet("Instagram");
    UINavigationController* main = screen().navigationController();
    auto* crop = dynamic_cast<UINavigationController*>(main->presentedViewController());
    ASSERT_NE(crop, nullptr) << "the square crop";
    const auto& mainTitle = main->navigationBar()->titleTextAttributes();
    const auto& cropTitle = crop->navigationBar()->titleTextAttributes();
    ASSERT_TRUE(mainTitle);
    ASSERT_TRUE(cropTitle) << "the crop's bar keeps its own bold white";
    // The crop's bar title must match the main bar's colour, font name and point size.
    EXPECT_EQ(cropTitle->foregroundColor, mainTitle->foregroundColor);
    EXPECT_EQ(cropTitle->font.fontName(), mainTitle->font.fontName());
    EXPECT_EQ(cropTitle->font.pointSize(), mainTitle->font.pointSize());
    const std::shared_ptr<UIBarButtonItem> done = crop->topViewController()->navigationItem().rightBarButtonItem();
    ASSERT_TRUE(done && done->view());
    // The crop's Done leads on to the Open In menu, which must again stand at the share button.
    tapView(*done->view());
    app->advance(1);
    expectAtShare("after the square crop");
    app->advance(1);
    // After the menu is cancelled and a second passes, nothing is left presented over the main
    // screen.
    EXPECT_EQ(main->presentedViewController(), nullptr);
}

TEST_F(AlbumTest, ShortcutsOpenTheCameraWithTheirMode) {
    struct Case {
        const char* type;
        const char* from;
        const char* mode;  // empty: the mode stays
    };
    // "Nothing Photo" is expected to leave the mode unchanged; each other type names the mode it
    // should select.
    for (const Case& c : std::vector<Case>{{"Enhance Photo", "album", "Enhance 1"},
                                           {"Low Light Photo", "editing", "Low Light 1"},
                                           {"Enhance Photo", "settings", "Enhance 1"},
                                           {"Enhance Photo", "mode information", "Enhance 1"},
                                           {"Exposure Photo", "camera", "Overexposure 1"},
                                           {"Nothing Photo", "camera", ""}}) {
        SCOPED_TRACE(std::string(c.type) + " from " + c.from);
        open();
        // Sky 1 differs from every expected mode, so each case shows a real change.
        selectMode("Sky 1");
        const std::string before = modeName();
        // Every start other than the camera enters the album first; editing, settings and mode
        // information then add their own screen on top.
        if (std::string(c.from) != "camera") enterAlbum();
        if (std::string(c.from) == "editing") editPhoto(1);
        if (std::string(c.from) == "settings") {
            screen().animateSettingsView(true);
            app->advance(1);
        }
        if (std::string(c.from) == "mode information") {
            screen().animateModeInfoView();
            app->advance(1);
        }
        const std::string shown = modeName();
        UIApplicationPerformShortcut(c.type);
        // 0.05 s after the shortcut the mode is still unchanged; by 0.55 s it must be the case's
        // mode.
        app->advance(0.05);
        EXPECT_EQ(modeName(), shown) << "chosen 0.1 s later";
        app->advance(0.5);
        EXPECT_EQ(modeName(), *c.mode ? std::string(c.mode) : before);
        app->advance(0.5);  // the settings page's own fade
        EXPECT_FALSE(screen().settingsView()) << "the settings closed";
        EXPECT_FALSE(screen().modeInfoView()) << "the mode information closed";
        EXPECT_EQ(ViewUtility::fullScreenView(), nullptr);
        // Whatever the start, the shortcut ends on the camera: album hidden, editing off, settings
        // and mode information closed.
        EXPECT_TRUE(album().isHidden());
        EXPECT_FALSE(screen().albumEditing()) << "the camera";
        app.reset();
    }
}

TEST_F(AlbumTest, TheShortcutTableHoldsTheFourQuickActionsInOrder) {
    open();
    std::vector<std::string> types;
    for (const UIApplicationShortcutItem& item : UIApplication::sharedApplication().shortcutItems())
        types.push_back(item.type);
    // The shortcut table must hold exactly these four types in this order.
    EXPECT_EQ(types,
              (std::vector<std::string>{"Low Light Photo", "Enhance Photo", "Artistic Photo", "Exposure Photo"}));
    selectMode("Sky 1");
    // The test expects F2 to act as the Enhance shortcut, the table's second entry.
    app->key("F2");
    app->advance(0.5);
    EXPECT_EQ(modeName(), "Enhance 1");
}

TEST_F(AlbumTest, AShortcutWhileStartUpWaitsAppliesItsModeAndClosesNothing) {
    AppLaunch launch;
    // With camera access refused, start-up halts at the access screen and the album view is never
    // made.
    launch.cameraAccess = false;  // the access screen holds start-up
    open(launch);
    ASSERT_FALSE(screen().photoCollectionView()) << "start-up has not ended";
    selectMode("Sky 1");
    UIApplicationPerformShortcut("Enhance Photo");
    app->advance(0.5);
    // The mode still changes, but no album or editing screen is made by the shortcut.
    EXPECT_EQ(modeName(), "Enhance 1");
    EXPECT_FALSE(screen().photoCollectionView());
    EXPECT_FALSE(screen().albumEditing());
}

// ---- Peek and pop ----------------------------------------------------------------------------

std::vector<std::string> peekActionTitles() {
    // Only label rows are collected; other views among the action rows are skipped.
    std::vector<std::string> titles;
    for (const auto& row : UIViewControllerPreviewing::actionViews())
        if (auto* label = dynamic_cast<const UILabel*>(row.get())) titles.push_back(label->text());
    return titles;
}

class PeekTest : public AlbumTest {
protected:
    // A firm press at the point, then a rise that lists the actions, then the lift.
    std::vector<std::string> peekActions(CGPoint p) {
        // Half the maximum force counts as a firm press. If no peek appears after 0.1 s, the touch
        // is lifted and the marker "no peek" is returned, so tests can compare vectors.
        app->driver->touchDown(1, p, UITouchMaximumPossibleForce / 2);
        app->advance(0.1);
        if (!UIViewControllerPreviewing::peekView()) {
            app->driver->touchUp(1, p);
            return {"no peek"};
        }
        // Moving up 45 points at the same force raises the peek and lists its actions, which are
        // read before the lift.
        app->driver->touchMove(1, {p.x, p.y - 45}, UITouchMaximumPossibleForce / 2);
        const auto titles = peekActionTitles();
        app->driver->touchUp(1, {p.x, p.y - 45});
        return titles;
    }
    // A tap away from the listed actions dismisses them.
    void dismissPeek() {
        // The tap happens only while a peek is shown, so a call with nothing up just advances the
        // clock.
        if (UIViewControllerPreviewing::peekView()) app->tap({187, 40});
        app->advance(0.1);
    }
};

TEST_F(PeekTest, WithoutForceTouchNoContextIsRegistered) {
    AppLaunch launch;
    // Without force touch, no previewing context is registered and a firm press is handled as an
    // ordinary tap.
    launch.profile.forceTouchCapability = UIForceTouchCapability::Unavailable;
    open(std::move(launch));
    enterAlbum();
    EXPECT_TRUE(screen().albumEditing());
    EXPECT_FALSE(screen().previewingContext());
    const auto cell = album().collectionView()->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(1, 0));
    ASSERT_TRUE(cell);
    EXPECT_EQ(peekActions(centreOf(*cell)), std::vector<std::string>{"no peek"});
    app->advance(1);
    // That ordinary tap opens the pressed photo in the single layout.
    EXPECT_EQ(album().photoCollectionLayout(), PhotoCollectionLayoutSingle) << "an ordinary tap";
}

TEST_F(PeekTest, AThumbnailPeeksWithEditAndDeleteAndPopsThatPhoto) {
    open();
    enterAlbum();
    ASSERT_TRUE(screen().previewingContext());
    // Row 0 is selected before row 2 is pressed, so the pop must follow the pressed path rather
    // than the selection.
    album().selectItemAtIndexPath(NSIndexPath::indexPathForItem(0, 0), false, UICollectionViewScrollPositionNone);
    const NSIndexPath pressed = NSIndexPath::indexPathForItem(2, 0);
    const auto cell = album().collectionView()->cellForItemAtIndexPath(pressed);
    ASSERT_TRUE(cell);
    const CGPoint p = centreOf(*cell);
    EXPECT_EQ(peekActions(p), (std::vector<std::string>{"Edit", "Delete"}));
    EXPECT_EQ(screen().previewingIndexPath(), pressed);
    // The source rect equals the cell's frame in the screen view's coordinates.
    EXPECT_EQ(screen().previewingContext()->sourceRect(),
              cell->convertRectToView(cell->bounds(), screen().view().get()));
    dismissPeek();
    EXPECT_EQ(album().photoCollectionLayout(), PhotoCollectionLayoutGrid) << "a dismissed peek changes nothing";

    // A press at full force pops the peeked photo into the single layout.
    app->driver->forcePress(p, 1);
    app->advance(1);
    EXPECT_FALSE(UIViewControllerPreviewing::peekView());
    EXPECT_EQ(album().photoCollectionLayout(), PhotoCollectionLayoutSingle);
    EXPECT_EQ(album().selectedIndexPath(), pressed) << "the pressed photo, not the one selected before";
    auto back = std::dynamic_pointer_cast<TitleButtonView>(screen().navigationItem().leftBarButtonItem()->customView());
    EXPECT_EQ(back->title(), "All Photos");
    EXPECT_EQ(cell->transform(), CGAffineTransformIdentity) << "the bump settles";
}

TEST_F(PeekTest, TheEditedPictureOffersSaveOnlyWhenChangedAndPopsIntoCompare) {
    open();
    enterAlbum();
    editPhoto(0);  // the photo with a stored edit
    ASSERT_TRUE(screen().expandCollapseView()->expanded());
    const CGPoint p = centreOf(*screen().graphicsView());
    // With the state equal to the stored edit, only Share is offered; after changeMode, Save is
    // offered as well.
    EXPECT_EQ(peekActions(p), std::vector<std::string>{"Share"}) << "unchanged from what is stored";
    dismissPeek();
    changeMode();
    app->advance(0.5);
    EXPECT_EQ(peekActions(p), (std::vector<std::string>{"Save", "Share"}));
    dismissPeek();

    // Half force, then maximum force at the same point, then the lift: a peek that pops.
    app->driver->touchDown(1, p, UITouchMaximumPossibleForce / 2);
    app->driver->touchMove(1, p, UITouchMaximumPossibleForce);
    app->driver->touchUp(1, p);
    app->advance(0.05);
    ASSERT_TRUE(screen().compareView()) << "the pop opens compare";
    // A scale `a` above 1 after 0.05 s is the bump, which must settle back to identity within a
    // second.
    EXPECT_GT(screen().graphicsView()->transform().a, 1.0) << "with a bump";
    app->advance(1);
    EXPECT_EQ(screen().graphicsView()->transform(), CGAffineTransformIdentity);
    // While compare is open, a firm press over the picture raises no peek.
    EXPECT_EQ(peekActions(p), std::vector<std::string>{"no peek"}) << "not over compare";
}

}  // namespace

namespace {

// A save refused as the program ends is said on standard error, where no window shows its
// alert, with the library's reason; one refused without a reason was lost unsaid.
TEST(SaveFailureAsTheProgramEnds, IsSaidOnStandardErrorWithItsReasonOrInASentenceOfItsOwn) {
    // The threadsafe style runs the death test in a fresh run of the test binary, which the
    // application's threads need.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto sayAtTheEnd = [](const NSErrorPtr& error) {
        // The application is terminated first, so the report goes to standard error instead of to
        // an alert. std::exit(0) gives the exit code that ExitedWithCode expects.
        UIApplication::sharedApplication().terminate();
        AmbrelViewController::reportSaveFailure(error);
        std::exit(0);
    };
    // A null error yields a sentence of its own, beginning with the program's name and ending in a
    // newline.
    EXPECT_EXIT(sayAtTheEnd(nullptr), ::testing::ExitedWithCode(0),
                ::testing::HasSubstr("tavorin: the photo could not be saved, and no reason was given.\n"));
    // A reason given in the error appears in the output text as it stands.
    EXPECT_EXIT(sayAtTheEnd(PhotoCollectionView::saveError("The disk is full.")), ::testing::ExitedWithCode(0),
                ::testing::HasSubstr("The disk is full."));
}

}  // namespace

// The share sheet of a photo and its "Open In" and "Instagram" activities, run on the real
// toolkit with a real stand-in program as the other application; a hand-off with no program to
// take it, and the platform's "Save to Pictures" that fails, say why.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "library/metadata/UIImage+ImageMetadataUtility.h"
#include "library/sharing/InstagramActivity.h"
#include "library/sharing/OpenActivity.h"
#include "library/sharing/ShareController.h"
#include "model/AmbrelAppSettings.h"
#include "platform/imageio/ImageIO.h"
#include "platform/mobilecoreservices/UTType.h"
#include "platform/foundation/NSLocalizedString.h"
#include "platform/uikit/UIActivityViewController.h"
#include "platform/uikit/UIAlertPresentation.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationController.h"
#include "support/CameraPhoto.h"
#include "support/OpenerFixture.h"

namespace {

namespace fs = std::filesystem;
using namespace ImageMetadataUtility;

// Builds a solid-colour test image. It fills an RGBX buffer of width × height × 4 bytes with 255,
// then overwrites the first three bytes of each pixel with rgb. The fourth byte stays 255 and is
// skipped under kCGImageAlphaNoneSkipLast. For 48 × 32 that is 6144 bytes. The orientation only
// tags the image, so the stored pixels keep their width and height.
UIImagePtr SolidImage(int width, int height, std::array<std::uint8_t, 3> rgb,
                      UIImageOrientation orientation = UIImageOrientation::Up) {
    // The width is cast to size_t before multiplying so that the byte count is not computed in
    // int.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4, 255);
    for (std::size_t i = 0; i < pixels.size(); i += 4) std::copy(rgb.begin(), rgb.end(), pixels.begin() + i);
    return UIImage::imageWithCGImage(CGImageCreate(width, height, 8, 32, width * 4, CGColorSpaceCreateDeviceRGB(),
                                                   kCGImageAlphaNoneSkipLast, pixels),
                                     1, orientation);
}

// A crop screen that answers when the test says, with a blue square as its crop.
class AnsweringCropScreen : public UIViewController, public SquareCropScreen {
public:
    // shared_from_this needs the screen to be owned by a shared_ptr already, which
    // injectCropScreen's make_shared provides.
    std::shared_ptr<UIViewController> viewController() override { return shared_from_this(); }
    // Each setter appends "name value" in call order; std::to_string of a bool gives "1" or "0".
    // The crop test compares this exact sequence.
    void setConstrainWidth(bool v) override { flags.push_back("width " + std::to_string(v)); }
    void setConstrainHeight(bool v) override { flags.push_back("height " + std::to_string(v)); }
    void setShowGrid(bool v) override { flags.push_back("grid " + std::to_string(v)); }
    void setCropToSquare(bool v) override { flags.push_back("square " + std::to_string(v)); }
    // The completion is only stored here; nothing runs until the test calls answer.
    void setCompletionBlock(std::function<void(bool)> completion) override { completion_ = std::move(completion); }
    void setImage(const UIImagePtr& image) override { this->image = image; }
    // Gives a 20 × 20 blue square only while an image is set, and null once clearImage has run.
    // The Done test checks for 20 × 20 with a high blue channel.
    UIImagePtr croppedImage() override { return image ? SolidImage(20, 20, {0, 0, 255}) : nullptr; }
    void clearImage() override { image = nullptr; }
    // Plays the user tapping done (true) or cancel (false); it does nothing if no completion was
    // handed over.
    void answer(bool done) {
        if (completion_) completion_(done);
    }

    // Public so that tests can read the setter log and the image the screen currently holds.
    std::vector<std::string> flags;
    UIImagePtr image;

private:
    std::function<void(bool)> completion_;
};

// Each test runs against the fixture's root folder, its registered test openers and its UI driver
// (choose, shownTitles, advance).
class ShareControllerTest : public OpenerFixture {
protected:
    // The save type lives in a shared settings instance that several tests change, so each test
    // starts from JPEG.
    void SetUp() override {
        OpenerFixture::SetUp();
        AmbrelAppSettings::sharedInstance().setSaveType(SaveTypeJPEG);
    }
    // Clears the static hooks that tests install (crop-screen factory, title attributes) so that
    // they cannot leak into later tests, then resets the save type again.
    void TearDown() override {
        InstagramActivity::setSquareCropFactory(nullptr);
        ShareActivity::setTitleTextAttributesProvider(nullptr);
        OpenerFixture::TearDown();
        AmbrelAppSettings::sharedInstance().setSaveType(SaveTypeJPEG);
    }

    // The sheet for the photo, presented from the root controller, its completions logged.
    std::shared_ptr<UIActivityViewController> presentSheet(const UIImagePtr& image, const Metadata& metadata = {},
                                                           std::optional<double> photoDate = std::nullopt) {
        // Returns null for a null image, and then nothing is presented.
        auto sheet = ShareController::activityViewControllerWithImage(image, metadata, photoDate);
        if (!sheet) return nullptr;
        // The sheet's own handler (the error alert) still runs.
        sheet->setCompletionHandler(
            [this, own = sheet->completionHandler()](const std::string& type, bool completed, const NSErrorPtr& error) {
                // The sheet's own handler runs first, so its error alert still appears. After that
                // the activity type is logged with " yes" or " no" for the tests to compare.
                if (own) own(type, completed, error);
                completions.push_back(type + (completed ? " yes" : " no"));
            });
        rootController->presentViewController(sheet, true);
        // Returned so that tests can reach its activities or present the same sheet again.
        return sheet;
    }
    // The factory returns the same screen on every call. The captured shared_ptr keeps it alive
    // until TearDown clears the factory.
    std::shared_ptr<AnsweringCropScreen> injectCropScreen() {
        auto screen = std::make_shared<AnsweringCropScreen>();
        InstagramActivity::setSquareCropFactory([screen] { return screen; });
        return screen;
    }
    // The per-user folder in which the sheet writes its shared files. The user id keeps different
    // users' folders apart.
    fs::path privateFolder() const { return root / "tmp" / ("tavorin-" + std::to_string(::getuid())); }
    // One program takes JPEG. The other takes only the Instagram-exclusive type and is given the
    // caption as an extra argument, which later shows up as the record's second argument.
    void registerInstagramAndViewer() {
        registerOpeners({testOpener("viewer", "Viewer", {kUTTypeJPEG}),
                         testOpener("gram", "Gram", {kUTTypeInstagramExclusive}, {"%{InstagramCaption}"})});
    }

    // Stored 48 wide and 32 high but tagged Right, so upright it is 32 wide and 48 high. Tests
    // check that the orientation tag travels with the file rather than being baked into the
    // pixels.
    UIImagePtr photo = SolidImage(48, 32, {230, 20, 20}, UIImageOrientation::Right);
    // The log filled by presentSheet's completion handler, one entry per finished activity.
    std::vector<std::string> completions;
};

// Neither present overload may show an alert or present anything when the image is null.
TEST_F(ShareControllerTest, ANullImageBuildsNoSheet) {
    EXPECT_EQ(ShareController::activityViewControllerWithImage(nullptr, {}), nullptr);
    ShareController::presentShareController(*rootController, UIImagePtr(), {});
    ShareController::presentShareController(*rootController, rootController->view(), UIImagePtr(), {});
    EXPECT_EQ(UIAlertPresentation::shown(), nullptr);
    EXPECT_EQ(rootController->presentedViewController(), nullptr);
}

TEST_F(ShareControllerTest, TheSheetCarriesTheTagTextTheAddressAndThePhotoInTheSaveType) {
    EXPECT_EQ(ShareController::defaultShareString(), "Created with Tavorin");
    EXPECT_EQ(ShareController::defaultTagShareString(), "Created with #TavorinApp");
    EXPECT_EQ(ShareController::defaultHTMLShareString(),
              "Created with <a href=\"" + ShareController::storePageAddress() + "\">Tavorin</a>");
    // rfind with position 0 is used as a starts-with test; it returns 0 only on a match at the
    // beginning.
    EXPECT_EQ(ShareController::storePageAddress().rfind("https://", 0), 0u);
    struct Case {
        SaveType type;
        const char* file;
    } cases[] = {{SaveTypeJPEG, "Tavorin.jpg"}, {SaveTypePNG, "Tavorin.png"}, {SaveTypeTIFF, "Tavorin.tiff"}};
    // The written file's extension follows the save type, and each format must carry the keyword,
    // the software tag and the orientation tag.
    for (const auto& c : cases) {
        AmbrelAppSettings::sharedInstance().setSaveType(c.type);
        const auto sheet = ShareController::activityViewControllerWithImage(photo, {});
        ASSERT_TRUE(sheet);
        const auto& items = sheet->activityItems();
        // The items come in a fixed order: the tag text, the store page URL, then the file URL.
        // Tests index into them by position.
        ASSERT_EQ(items.size(), 3u);
        EXPECT_EQ(std::get<std::string>(items[0]), ShareController::defaultTagShareString());
        EXPECT_EQ(std::get<NSURL>(items[1]), NSURL::URLWithString(ShareController::storePageAddress()));
        const NSURL file = std::get<NSURL>(items[2]);
        EXPECT_EQ(file.path(), (privateFolder() / c.file).string());
        Metadata written = platform::ImageSource::createWithFile(file.path())->propertiesAtIndex(0);
        EXPECT_TRUE(hasKeyword(written, "Tavorin")) << c.file;
        EXPECT_TRUE(hasSoftwareMetadata(written, "Tavorin")) << c.file;
        EXPECT_EQ(imageOrientation(written), static_cast<int>(UIImageOrientation::Right)) << c.file;
    }
    const auto sheet = ShareController::activityViewControllerWithImage(photo, {});
    // The application activities come in a fixed order, Instagram first and Open In second, and
    // the shown menu follows that order.
    ASSERT_EQ(sheet->applicationActivities().size(), 2u);
    EXPECT_EQ(sheet->applicationActivities()[0]->activityTitle(), "Instagram");
    EXPECT_EQ(sheet->applicationActivities()[1]->activityTitle(), "Open In");
    // Saving to the camera roll is excluded, while the platform's Save to Pictures is still
    // offered.
    EXPECT_EQ(sheet->excludedActivityTypes(),
              (std::vector<std::string>{UIActivityTypeSaveToCameraRoll, UIActivityTypeAssignToContact,
                                        UIActivityTypeAddToReadingList, UIActivityTypePostToWeibo}));
    EXPECT_TRUE(sheet->applicationActivities()[0]->activityImage()) << "drawn among the icons";
    EXPECT_TRUE(sheet->applicationActivities()[1]->activityImage());
}

TEST_F(ShareControllerTest, ActivitiesNeedAnImageAndInstagramItsProgram) {
    auto open = std::make_shared<OpenActivity>();
    auto instagram = std::make_shared<InstagramActivity>();
    // image marks the item lists that hold a photo: an image file URL or a UIImage. A text file
    // URL or a web URL does not count.
    struct Case {
        UIActivityItems items;
        bool image;
    } cases[] = {
        {{NSURL::fileURLWithPath("/photos/a.tiff")}, true},
        {{NSURL::fileURLWithPath("/notes/a.txt")}, false},
        {{std::string("text"), NSURL::URLWithString("https://example.org/")}, false},
        {{std::string("text"), photo}, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(open->canPerformWithActivityItems(c.items), c.image);
        // Before any program is registered, Instagram refuses every list, even ones that hold a
        // photo.
        EXPECT_FALSE(instagram->canPerformWithActivityItems(c.items)) << "no Instagram program";
    }
    registerInstagramAndViewer();
    for (const auto& c : cases) EXPECT_EQ(instagram->canPerformWithActivityItems(c.items), c.image);

    presentSheet(photo);
    // The platform's Save to Pictures comes after the application activities, and Cancel comes
    // last.
    EXPECT_EQ(shownTitles(), (std::vector<std::string>{"Instagram", "Open In", "Save to Pictures", "Cancel"}));
    ui->key("Escape");
    // Lets the Escape dismissal finish before a second sheet is presented from the same root
    // controller.
    loop.runUntilIdle();
    auto sheet = ShareController::activityViewControllerWithImage(photo, {});
    // Excluding by type string removes both an application activity and a platform one from the
    // menu.
    sheet->setExcludedActivityTypes({"com.quorvin.instagram", UIActivityTypeSaveToPictures});
    rootController->presentViewController(sheet, true);
    EXPECT_EQ(shownTitles(), (std::vector<std::string>{"Open In", "Cancel"}));
}

// The shared file is named after the photo's date (local time), so that "Save to Pictures"
// names its copy after the photo; the private folder keeps only the last sheet's file.
TEST_F(ShareControllerTest, TheSharedFileIsNamedAfterThePhotosDateAndOnlyTheLastOneStays) {
    const char* zone = std::getenv("TZ");
    const std::string saved = zone ? zone : "";
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // The second case differs from the first only by 0.9 s yet gives the same name, so fractions
    // of a second are dropped, not rounded. Without a date the default name is used.
    const struct {
        std::optional<double> date;
        const char* file;
    } cases[] = {{1626255005.0, "2021-07-14 09.30.05.jpg"},
                 {1626255005.9, "2021-07-14 09.30.05.jpg"},
                 {946684800.0, "2000-01-01 00.00.00.jpg"},
                 {std::nullopt, "Tavorin.jpg"}};
    for (const auto& c : cases) {
        const auto sheet = ShareController::activityViewControllerWithImage(photo, {}, c.date);
        ASSERT_TRUE(sheet);
        EXPECT_EQ(std::get<NSURL>(sheet->activityItems()[2]).path(), (privateFolder() / c.file).string());
        std::vector<std::string> kept;
        // After each sheet the folder must hold exactly that sheet's file, so the previous sheet's
        // file has been removed.
        for (const auto& entry : fs::directory_iterator(privateFolder())) kept.push_back(entry.path().filename());
        EXPECT_EQ(kept, std::vector<std::string>{c.file});
    }
    if (zone) ::setenv("TZ", saved.c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
}

// "Save to Pictures" of a camera's photo in every save type: the file in the Pictures folder
// carries the camera's metadata tag for tag (its make, model and capture dates included), but
// for the file's date, the program and the program's keyword.
TEST_F(ShareControllerTest, SaveToPicturesKeepsACameraPhotosMetadata) {
    using namespace camera_photo;
    const Bytes camera = CameraPhoto();
    // The camera file is read twice: once tag by tag for the comparison, and once as platform
    // metadata handed to the sheet.
    const FileMetadata source = ReadFileMetadata(camera);
    const Metadata metadata = platform::ImageSource::createWithData(camera)->propertiesAtIndex(0);
    const UIImagePtr image = UIImage::imageWithData(camera);
    ASSERT_TRUE(image);
    const fs::path pictures = root / "Pictures";
    // Writes an XDG user-dirs entry so that Save to Pictures lands in root/Pictures.
    std::ofstream(root / "config" / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"" << pictures.string() << "\"\n";
    for (const auto& [type, file] : {std::pair{SaveTypeJPEG, "Tavorin.jpg"}, std::pair{SaveTypePNG, "Tavorin.png"},
                                     std::pair{SaveTypeTIFF, "Tavorin.tiff"}}) {
        SCOPED_TRACE(file);
        AmbrelAppSettings::sharedInstance().setSaveType(type);
        presentSheet(image, metadata);
        choose("Save to Pictures");
        const FileMetadata result = ReadFileMetadata(ReadBytes(pictures / file));
        // A TIFF states its sizes as LONG, the only type libtiff reads them in.
        std::set<std::string> changed = {"Exif.Image.DateTime", "Exif.Image.Software", "Exif.Image.YCbCrPositioning",
                                         "Iptc.Application2.Keywords#3"};
        if (type == SaveTypeTIFF) changed.insert({"Exif.Photo.PixelXDimension", "Exif.Photo.PixelYDimension"});
        // For TIFF, the format's own structural tags are also left out of the comparison.
        EXPECT_THAT(
            Differences(source, result, changed, type == SaveTypeTIFF ? TIFFOwnTags() : std::set<std::string>{}),
            ::testing::IsEmpty());
        EXPECT_EQ(result.tags.count("Exif.Image.Software") ? result.tags.at("Exif.Image.Software").value : "",
                  ImageMetadataUtility::softwareName());
        // The XMP packet must come out as the expected packet exactly.
        EXPECT_EQ(result.xmp, DuplicatedPropertyPacket());
    }
    // Each of the three saves must finish performed.
    EXPECT_EQ(completions, std::vector<std::string>(3, UIActivityTypeSaveToPictures + " yes"));
}

TEST_F(ShareControllerTest, OpenInHandsAJpegToTheChosenProgram) {
    // A PNG save type shows that Open In hands over a JPEG regardless of that setting.
    AmbrelAppSettings::sharedInstance().setSaveType(SaveTypePNG);
    registerOpeners({testOpener("viewer", "Viewer", {kUTTypeJPEG})});
    auto anchor = UIBarButtonItem::itemWithTitle("Share", UIBarButtonItemStyle::Plain, nullptr);
    // The program menu is anchored to this bar item; the hook is cleared again at 250.
    ShareActivity::setMenuAnchorProvider([anchor] { return anchor; });
    presentSheet(photo);
    choose("Open In");
    EXPECT_EQ(shownTitles(), (std::vector<std::string>{"Viewer", "Cancel"}));
    // Open In stays running while its program menu is open, so no completion may be logged yet.
    EXPECT_TRUE(completions.empty()) << "running until the menu closes";
    choose("Viewer");
    ShareActivity::setMenuAnchorProvider(nullptr);
    EXPECT_EQ(completions, std::vector<std::string>{"com.quorvin.open yes"});
    // The test program records the arguments it was started with and the bytes of the file it
    // received.
    const auto record = waitForRecord();
    ASSERT_TRUE(record);
    // The only argument is the path of the JPEG in the private folder.
    EXPECT_EQ(record->arguments, std::vector<std::string>{(privateFolder() / "Tavorin.jpg").string()});
    const auto decoded = platform::DecodeImageData({record->file.begin(), record->file.end()});
    ASSERT_TRUE(decoded) << "a JPEG whatever the save type";
    EXPECT_EQ(
        platform::ImageFileTypeOfData(reinterpret_cast<const std::uint8_t*>(record->file.data()), record->file.size()),
        platform::ImageFileType::JPEG);
    EXPECT_EQ(decoded->imageOrientation(), static_cast<int>(UIImageOrientation::Right));
    // The stored width is still 48, so the pixels were not rotated to upright; the Right tag
    // carries the orientation.
    EXPECT_EQ(decoded->bitmap.width, 48u) << "stored as the photo stores it";
}

TEST_F(ShareControllerTest, OpenInNotPerformedWhenTheMenuIsDismissed) {
    registerOpeners({testOpener("viewer", "Viewer", {kUTTypeJPEG})});
    presentSheet(photo);
    choose("Open In");
    choose("Cancel");
    // Cancel in the program menu ends the activity as not performed and shows no alert.
    EXPECT_EQ(completions, std::vector<std::string>{"com.quorvin.open no"});
    EXPECT_EQ(UIAlertPresentation::shown(), nullptr);
}

// With no program for photos "Open In" closed the sheet and nothing followed; the file written
// for the hand-off stayed behind.
TEST_F(ShareControllerTest, OpenInThatCannotHandThePhotoOnSaysWhyInTheErrorAlertAndLeavesNoFile) {
    // The default-named hand-off path that the failing cases check.
    const std::string handOff = (privateFolder() / "Tavorin.jpg").string();
    struct Case {
        const char* what;
        std::function<void()> arrange;
        // Compared as a prefix because the write error's own reason follows the path.
        std::string said;  // the message's beginning
    } cases[] = {
        {"no program at all", [] {},
         "The photo could not be handed to another program.\nNo program on this computer is set to open photos."},
        {"a program for PNG files only", [this] { registerOpeners({testOpener("png", "PNG only", {kUTTypePNG})}); },
         "The photo could not be handed to another program.\nNo program on this computer is set to open photos."},
        {"a program, but a folder where the file goes",
         [this, handOff] {
             registerOpeners({testOpener("viewer", "Viewer", {kUTTypeJPEG})});
             ASSERT_TRUE(temporaryDirectory());
             // A folder at the hand-off path makes the file write fail. create_directory makes
             // only the last component, so the parent has to exist.
             fs::create_directory(handOff);
         },
         "The photo could not be written.\ncannot write \"" + handOff + "\": "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        completions.clear();
        std::weak_ptr<UIActivity> activity;
        {
            // Dated: the sheet's own file has a name of its own.
            auto sheet = presentSheet(photo, {}, 1626255005.0);
            activity = sheet->applicationActivities()[1];
            // Arranged after presenting, so the sheet's own file has already been written.
            c.arrange();
            choose("Open In");
        }
        EXPECT_EQ(completions, std::vector<std::string>{"com.quorvin.open no"});
        EXPECT_TRUE(activity.expired()) << "nothing keeps the activity";
        UIAlertPresentation* alert = UIAlertPresentation::shown();
        ASSERT_NE(alert, nullptr) << "the failure is said";
        EXPECT_EQ(alert->title, "Share Error");
        // The message must start with the case's reason text.
        EXPECT_EQ(alert->message.rfind(c.said, 0), 0u) << alert->message;
        choose("OK");
        EXPECT_FALSE(fs::is_regular_file(handOff)) << "no hand-off file is left behind";
        EXPECT_TRUE(fs::is_regular_file(privateFolder() / (ShareController::shareFileName(1626255005.0) + ".jpg")))
            << "the sheet's own file stays";
        // Removes the folder and the openers registration file so that the next case starts with
        // no program registered.
        fs::remove_all(handOff);
        fs::remove(openersFile());
    }
    // No case may have started the test program.
    EXPECT_FALSE(launched());
}

TEST_F(ShareControllerTest, InstagramCancelledInTheCropScreenIsNotPerformed) {
    registerInstagramAndViewer();
    auto screen = injectCropScreen();
    presentSheet(photo);
    choose("Instagram");
    // Moves the clock past the presentation animation.
    advance(0.5);
    auto* navigation = dynamic_cast<UINavigationController*>(rootController->presentedViewController());
    ASSERT_NE(navigation, nullptr);
    ASSERT_FALSE(navigation->viewControllers().empty());
    EXPECT_EQ(navigation->viewControllers().front(), screen);
    // The crop screen must be configured as a square with a locked width and height and no grid,
    // in this order.
    EXPECT_EQ(screen->flags, (std::vector<std::string>{"height 1", "width 1", "grid 0", "square 1"}));
    ASSERT_TRUE(screen->image) << "the photo, decoded from the shared file";
    EXPECT_EQ(screen->image->size(), photo->size());
    // The crop screen fills the whole screen.
    EXPECT_EQ(screen->view()->frame(), UIScreen::mainScreen().bounds());
    screen->answer(false);
    advance(0.5);
    EXPECT_EQ(completions, std::vector<std::string>{"com.quorvin.instagram no"});
    // Cancelling makes the activity call clearImage.
    EXPECT_EQ(screen->image, nullptr) << "the screen lets the photo go";
    EXPECT_EQ(rootController->presentedViewController(), nullptr);
    EXPECT_EQ(UIAlertPresentation::shown(), nullptr);
}

TEST_F(ShareControllerTest, InstagramDoneHandsTheSquareWithItsCaption) {
    registerInstagramAndViewer();
    auto screen = injectCropScreen();
    NSStringAttributes attributes;
    attributes.foregroundColor = UIColor::colorWithRed(0.2, 0.6, 0.4, 1);
    // Tests that these attributes reach the crop screen's navigation bar title.
    ShareActivity::setTitleTextAttributesProvider([attributes] { return attributes; });
    presentSheet(photo);
    choose("Instagram");
    advance(0.5);
    auto* navigation = dynamic_cast<UINavigationController*>(rootController->presentedViewController());
    ASSERT_NE(navigation, nullptr);
    ASSERT_TRUE(navigation->navigationBar()->titleTextAttributes());
    EXPECT_EQ(navigation->navigationBar()->titleTextAttributes()->foregroundColor, attributes.foregroundColor);
    // The activity reports performed when the crop is done, before the program menu is shown.
    screen->answer(true);
    EXPECT_EQ(completions, std::vector<std::string>{"com.quorvin.instagram yes"}) << "finished before the menu";
    // Viewer takes only JPEG, so only the program that names the Instagram-exclusive type is
    // offered.
    EXPECT_EQ(shownTitles(), (std::vector<std::string>{"Gram", "Cancel"})) << "only the program that names the type";
    advance(0.5);  // the crop screen leaves first
    choose("Gram");
    advance(0.5);
    EXPECT_EQ(rootController->presentedViewController(), nullptr);
    const auto record = waitForRecord();
    ASSERT_TRUE(record);
    // The file is the .igo one, and the caption argument is the sheet's tag text.
    EXPECT_EQ(record->arguments, (std::vector<std::string>{(privateFolder() / "Tavorin.igo").string(),
                                                           ShareController::defaultTagShareString()}));
    const auto decoded = platform::DecodeImageData({record->file.begin(), record->file.end()});
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->bitmap.width, 20u);
    EXPECT_EQ(decoded->bitmap.height, 20u);
    // The channel at index 2 is blue; above 200 means the file holds the crop screen's blue
    // square.
    EXPECT_GT(decoded->bitmap.pixel(10, 10)[2], 200) << "the crop screen's square";
    EXPECT_EQ(completions.size(), 1u);
}

// The Instagram program went while the photo was cropped: the activity has finished, performed,
// so the sheet says nothing; nothing was said at all, and the file stayed behind.
TEST_F(ShareControllerTest, InstagramWhoseProgramWentDuringTheCropSaysSoAndLeavesNoFile) {
    registerInstagramAndViewer();
    auto screen = injectCropScreen();
    presentSheet(photo);
    choose("Instagram");
    advance(0.5);
    // After this registration only the viewer remains, so no program takes the Instagram type when
    // the crop finishes.
    registerOpeners({testOpener("viewer", "Viewer", {kUTTypeJPEG})});
    screen->answer(true);
    advance(0.5);
    // The activity still reports performed, yet the alert that follows gives the reason.
    EXPECT_EQ(completions, std::vector<std::string>{"com.quorvin.instagram yes"});
    UIAlertPresentation* alert = UIAlertPresentation::shown();
    ASSERT_NE(alert, nullptr) << "the failure is said";
    EXPECT_EQ(alert->title, "Share Error");
    EXPECT_EQ(alert->message,
              "The photo could not be handed to another program.\nNo program on this computer takes photos for "
              "Instagram.");
    choose("OK");
    // The .igo file written for the hand-off must be gone.
    EXPECT_FALSE(fs::exists(privateFolder() / "Tavorin.igo"));
    EXPECT_EQ(rootController->presentedViewController(), nullptr);
    EXPECT_FALSE(launched());
}

TEST_F(ShareControllerTest, InstagramCaptionIsEmptyWithoutTextAndAFailedWriteFinishesOnceSayingWhy) {
    registerInstagramAndViewer();
    // First a round where the .igo file can be written, then one where a folder blocks it.
    for (bool writable : {true, false}) {
        auto screen = injectCropScreen();
        // Driven without a sheet; the finish handler records each call and its error.
        auto activity = std::make_shared<InstagramActivity>();
        std::vector<bool> finished;
        NSErrorPtr error;
        activity->setFinishHandler([&finished, &error](bool completed, const NSErrorPtr& failure) {
            finished.push_back(completed);
            error = failure;
        });
        activity->prepareWithActivityItems({photo});
        ASSERT_TRUE(activity->activityViewController());
        // Clears the previous round's .igo file or folder.
        fs::remove_all(privateFolder() / "Tavorin.igo");
        ASSERT_TRUE(temporaryDirectory());
        if (!writable) fs::create_directory(privateFolder() / "Tavorin.igo");
        screen->answer(true);
        // Exactly one finish call, performed only when the file could be written.
        EXPECT_EQ(finished, std::vector<bool>{writable});
        if (!writable) {
            EXPECT_EQ(UIAlertPresentation::shown(), nullptr) << "no menu without the file";
            ASSERT_TRUE(error) << "the sheet's error alert is told why";
            // The description names the failed step, and the failure reason names the blocked
            // path.
            EXPECT_EQ(error->localizedDescription(), "The photo could not be written.");
            EXPECT_NE(error->localizedFailureReason().find((privateFolder() / "Tavorin.igo").string()),
                      std::string::npos)
                << error->localizedFailureReason();
            continue;
        }
        choose("Gram");
        const auto record = waitForRecord();
        ASSERT_TRUE(record);
        // The second argument is the caption, here the empty string.
        EXPECT_EQ(record->arguments.at(1), "");
    }
}

TEST_F(ShareControllerTest, WithTheShareFileUnwritableBothActivitiesWorkFromTheImage) {
    AmbrelAppSettings::sharedInstance().setSaveType(SaveTypePNG);
    registerInstagramAndViewer();
    ASSERT_TRUE(temporaryDirectory());
    // A folder at the share file's path makes the sheet's own write fail.
    fs::create_directory(privateFolder() / "Tavorin.png");
    auto sheet = presentSheet(photo);
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->activityItems().size(), 3u);
    // The sheet then falls back to sharing the UIImage itself as its third item.
    EXPECT_EQ(std::get<UIImagePtr>(sheet->activityItems()[2]), photo);
    // Without a file, Save to Pictures is not offered.
    EXPECT_EQ(shownTitles(), (std::vector<std::string>{"Instagram", "Open In", "Cancel"}));

    // Instagram through the default crop screen: the whole photo in a black square.
    choose("Instagram");
    advance(0.5);
    // Lets the default crop screen finish its work on the run loop, since no crop screen is
    // injected here.
    loop.runUntilIdle();
    EXPECT_EQ(completions, std::vector<std::string>{"com.quorvin.instagram yes"});
    advance(0.5);  // the crop screen leaves first
    choose("Gram");
    auto record = waitForRecord();
    ASSERT_TRUE(record);
    auto decoded = platform::DecodeImageData({record->file.begin(), record->file.end()});
    ASSERT_TRUE(decoded);
    // The 32 × 48 upright photo centred in a 48 square leaves 8-pixel black bands on each side. x
    // = 2 and x = 45 fall in the bands, while x = 24 falls on the red photo.
    EXPECT_EQ(decoded->bitmap.width, 48u);
    EXPECT_EQ(decoded->bitmap.height, 48u);
    EXPECT_EQ(decoded->imageOrientation(), static_cast<int>(UIImageOrientation::Up));
    // Upright the photo is 32 wide and 48 high: black bands left and right.
    EXPECT_LT(decoded->bitmap.pixel(2, 24)[0], 30);
    EXPECT_LT(decoded->bitmap.pixel(45, 24)[0], 30);
    EXPECT_GT(decoded->bitmap.pixel(24, 2)[0], 200);
    EXPECT_GT(decoded->bitmap.pixel(24, 24)[0], 200);
    // Empties the record folder so that the next waitForRecord sees only the Open In launch.
    fs::remove_all(root / "record");
    fs::create_directories(root / "record");

    // Presents the same sheet again to test Open In from the UIImage item.
    rootController->presentViewController(sheet, true);
    choose("Open In");
    choose("Viewer");
    record = waitForRecord();
    ASSERT_TRUE(record);
    // Open In still writes a JPEG under the default name, even with PNG as the save type.
    EXPECT_EQ(fs::path(record->arguments.at(0)).filename(), "Tavorin.jpg");
    EXPECT_EQ(completions.back(), "com.quorvin.open yes");
}

TEST_F(ShareControllerTest, SaveToPicturesThatCannotCopyIsSaidWithItsReason) {
    const fs::path pictures = root / "Pictures";
    std::ofstream(root / "config" / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"" << pictures.string() << "\"\n";
    const auto photo = SolidImage(32, 24, {200, 40, 40});
    // A file where the folder should be.
    std::ofstream(pictures) << "not a folder";
    presentSheet(photo);
    choose("Save to Pictures");
    EXPECT_EQ(completions, std::vector<std::string>{UIActivityTypeSaveToPictures + " no"});
    UIAlertPresentation* alert = UIAlertPresentation::shown();
    ASSERT_NE(alert, nullptr) << "the failure is said";
    EXPECT_EQ(alert->title, "Share Error");
    // The expected prefix: the headline, the localized delimiter, then the Pictures path. The
    // system's reason follows it.
    const std::string said =
        "The photo could not be saved to Pictures." + NSLocalizedString("ErrorDelimiterKey") + pictures.string() + ": ";
    EXPECT_EQ(alert->message.rfind(said, 0), 0u) << alert->message;
    choose("OK");

    // Removing the blocking file lets the next save create the folder and a JPEG, the save type
    // set in SetUp.
    fs::remove(pictures);
    presentSheet(photo);
    choose("Save to Pictures");
    EXPECT_EQ(completions.back(), UIActivityTypeSaveToPictures + " yes");
    EXPECT_EQ(UIAlertPresentation::shown(), nullptr);
    EXPECT_TRUE(fs::is_regular_file(pictures / "Tavorin.jpg"));
}

}  // namespace

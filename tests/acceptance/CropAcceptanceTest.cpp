// The crop screen of the built program as a person uses it: in album editing, Adjust, Crop, the
// aspect "Square", perhaps a handle dragged, Crop, Save. A square left as chosen is square to the
// pixel in the saved photo, also for a photo stored turned and larger than the screen, whose
// editing picture is a smaller copy with rounded sides; a handle dragged afterwards makes the
// saved photo what the drag made, the aspect holding it no longer. Headless, on the manual clock,
// driven only by a script; judged by the saved file and the screenshots.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "PhoneScreen.h"
#include "Screenshot.h"
#include "Sentence.h"
#include "TavorinProfile.h"
#include "Wallpapers.h"
#include "platform/imageio/ImageIO.h"

namespace acceptance {
namespace {

namespace fs = std::filesystem;

// Wider than high, 3088 x 2056: at 1600 pixels (1600 x 1065 upright) its editing picture (1334
// pixels) rounds its sides apart from the photo's proportions.
const fs::path kRidge = kBackgrounds / "aitzgorri_by_Aitzol_Berasategi.jpg";
constexpr std::uint32_t kRidgeHeight = 1065;

struct Saved {
    std::uint32_t width = 0, height = 0;
    int orientation = 0;
};

// The photo, stored turned, imported, edited: Square chosen on the crop screen, then `afterSquare`
// (drags, shots), Crop, the controls folded ("cropped.png"), Save. The saved render's size.
Saved cropToSquareAndSave(TavorinProfile& profile, const std::function<void(Script&)>& afterSquare) {
    profile.returningUser();
    const fs::path photo = profile.turnedPhotograph(kRidge, 1600);
    EXPECT_EQ(profile.import({photo}).status, 0);

    Script script;
    script.launch()
        .openPhoto(0)
        // The photo is read on the library's queue in real time: the wait leaves it time.
        .tap(phone::kEdit, 10, "Edit: album editing opens with its controls out")
        .openCrop()
        .tap(phone::kCropAspect, 1, "Aspect: the sheet of aspects")
        .tap(phone::kAspectSquare, 1.5, "Square")
        .shot("square.png");
    afterSquare(script);
    script.tap(phone::kCropDone, 2, "Crop: the cropped photo in the editing")
        .tap(phone::kChevron, 1, "the chevron folds the controls away")
        .shot("cropped.png")
        .tap(phone::kEditDone, 1, "Save: the sheet asks how")
        .tap(phone::kSaveSheetSave, 8, "the sheet's Save: the edit is saved into the photo");
    const Outcome run = profile.runScript(script.text());
    EXPECT_EQ(run.status, 0) << run.err;

    const std::vector<LibraryRow> rows = profile.photos();
    EXPECT_EQ(rows.size(), 1u);
    if (rows.size() != 1) return {};
    EXPECT_SENTENCE(!rows[0].render.empty() && fs::exists(rows[0].render), "the edit was saved with its render");
    platform::ImageIOError error;
    const auto saved = platform::ImageSource::createWithFile(rows[0].render.string(), &error);
    EXPECT_TRUE(saved) << error.message;
    if (!saved) return {};
    return {saved->pixelWidth(0), saved->pixelHeight(0), saved->exifOrientation(0)};
}

TEST(Crop, ASquareChosenOnTheCropScreenIsSquareToThePixelInTheSavedPhoto) {
    TavorinProfile profile("crop-square");
    const Saved saved = cropToSquareAndSave(profile, [](Script&) {});
    EXPECT_SENTENCE(saved.width == saved.height && saved.width > 0,
                    Said("the saved photo is square: ", saved.width, " x ", saved.height, " pixels"));
    EXPECT_SENTENCE(saved.height == kRidgeHeight,
                    Said("it is the largest square of the photo, as high as the photo (", saved.height, ")"));
    EXPECT_SENTENCE(saved.orientation == 1, "the saved photo stands upright as it is stored");
    // The editing shows the crop as it will be saved: a square as wide as the screen, centred in
    // the picture's area, reaching where the photo's own shape (3:2) would leave the background.
    // At each of its edges the picture inside (textured, or of another tone than the background)
    // meets the flat background outside.
    const Screenshot cropped(profile.shot("cropped.png"));
    const double middle = phone::kEditingArea.y + phone::kEditingArea.height / 2, half = phone::kEditingArea.width / 2;
    for (const double edge : {-1.0, 1.0}) {
        const Region inside{0, middle + edge * (half - 16) - 10, 375, 20};
        const Region outside{0, middle + edge * (half + 16) - 10, 375, 20};
        const double tone =
            std::fabs(cropped.meanColour(inside).brightness() - cropped.meanColour(outside).brightness());
        const double texture = cropped.brightnessSpread(inside), flat = cropped.brightnessSpread(outside);
        EXPECT_SENTENCE((texture > 0.02 || tone > 0.1) && flat < 0.01,
                        Said("after Crop the editing shows the photo square: the picture reaches the square's ",
                             edge < 0 ? "top" : "bottom", " (spread ", texture, ", tone apart ", tone,
                             ") and stops there (spread ", flat, " beyond it)"));
    }
}

TEST(Crop, AHandleDraggedAfterChoosingSquareMakesTheSavedPhotoWhatTheDragMade) {
    TavorinProfile profile("crop-square-dragged");
    // The square spans 335 points for the photo's 1065 pixels; its corner drawn 55 points in and
    // 34 up leaves 280 x 301 points of it.
    const Saved saved = cropToSquareAndSave(profile, [](Script& script) {
        script
            .drag(phone::kSquareBottomRight, {phone::kSquareBottomRight.x - 55, phone::kSquareBottomRight.y - 34}, 0.4,
                  1.5, "the bottom-right corner dragged in, more across than down")
            .shot("dragged.png");
    });
    const double wanted = 280.0 / 301, made = double(saved.width) / saved.height;
    EXPECT_SENTENCE(saved.width < saved.height && std::fabs(made / wanted - 1) < 0.02,
                    Said("the saved photo is narrower than high as the drag left it: ", saved.width, " x ",
                         saved.height, " pixels, ", made, " wide for 1 high (the drag: ", wanted, ")"));
    EXPECT_SENTENCE(std::fabs(saved.height / (kRidgeHeight * 301.0 / 335) - 1) < 0.02,
                    Said("and as high as the dragged rectangle: ", saved.height, " pixels"));
}

}  // namespace
}  // namespace acceptance

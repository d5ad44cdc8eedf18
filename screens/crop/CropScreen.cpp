/*
 * Static helpers between crop mode and CropView. They turn the editor's rectangle into fractions
 * of the photo and back, and build the aspect sheet, whose list orientation follows the window's
 * shape. `recordableCrop` clips the relative rectangle to the unit square. `showRecordedCrop`
 * scales recorded fractions by the picture's size before handing them to the editor. `aspectSheet`
 * captures the editor weakly, so the sheet does not keep it alive.
 */
#include "screens/crop/CropScreen.h"

#include <cmath>

#include "screens/crop/CropAspectRatios.h"
#include "ui/foundation/UIActionSheet+BlockUtility.h"

namespace {
bool finite(CGRect r) {
    return std::isfinite(r.origin.x) && std::isfinite(r.origin.y) && std::isfinite(r.size.width) &&
           std::isfinite(r.size.height);
}
}  // namespace

std::optional<CGRect> CropScreen::recordableCrop(const CropView& cropView) {
    if (!cropView.image()) return std::nullopt;
    const CGRect relative = cropView.relativeCroppedImageRect();
    if (!finite(relative)) return std::nullopt;
    // A rounding hair past the photo's edge is not part of the crop.
    const CGRect inside = CGRectIntersection(relative, {{0, 0}, {1, 1}});
    // A rectangle wholly outside the unit square intersects to an empty one and is dropped.
    if (CGRectIsEmpty(inside)) return std::nullopt;
    return inside;
}

void CropScreen::showRecordedCrop(CropView& cropView, CGRect relative) {
    // Without a picture the size is zero, so every scaled rectangle is empty and the editor
    // resets.
    const CGSize size = cropView.image() ? cropView.image()->size() : CGSizeZero;
    // For example, (0.25, 0, 0.5, 1) on a 400×300 picture becomes (100, 0, 200, 300) in image
    // space.
    const CGRect r{{relative.origin.x * size.width, relative.origin.y * size.height},
                   {relative.size.width * size.width, relative.size.height * size.height}};
    if (CGRectIsEmpty(r) || !finite(r)) cropView.resetCropRect(false);
    else cropView.setImageCropRect(r);
}

bool CropScreen::aspectListIsLandscape(const CropView& cropView) {
    // The window's shape in the photo's proportions, which the picture's rounded sides may
    // miss by a hair: a square chosen on the photo is square here.
    const CGSize window = cropView.cropRect().size, photo = cropView.photoSize();
    // For example, a 200×100 window with a shape factor of 1 gives 2, which counts as landscape.
    const double ratio = window.width / window.height * cropView.photoShapeOverPicture();
    constexpr double kSquare = 1e-9;
    // A non-finite ratio, as from a zero-height window, or one within 1e-9 of 1 falls back to the
    // photo; a square photo gives false.
    if (std::isfinite(ratio) && std::fabs(ratio - 1) > kSquare) return ratio > 1;
    return photo.width > photo.height;
}

std::shared_ptr<UIActionSheet> CropScreen::aspectSheet(const std::shared_ptr<CropView>& cropView) {
    const bool landscape = aspectListIsLandscape(*cropView);
    // `landscape` is fixed when the sheet is built and captured below, so the button index is read
    // against the same list the titles came from.
    auto sheet = UIActionSheet::actionSheet("", nullptr, CropAspectRatios::kCancelTitle, std::nullopt,
                                            CropAspectRatios::buttonTitles(landscape));
    std::weak_ptr<CropView> weak = cropView;
    BlockUtility::setBlock(*sheet, [weak, landscape](UIActionSheet&, int index) {
        auto view = weak.lock();
        // If the editor is gone or has no picture by the time a button is chosen, nothing happens.
        if (!view || !view->image()) return;
        // An index with no ratio changes nothing.
        if (auto ratio = CropAspectRatios::ratioAtIndex(index, landscape, view->photoSize()))
            view->setCropAspectRatio(*ratio);
    });
    return sheet;
}

/*
 * Draws a settings row's accessory mark as a single three-point stroke about the view's centre,
 * taken from strokeOf. drawRect strokes it in the tint colour with round caps and joins. markFrame
 * returns the rectangle that stroke covers, so callers can place text against the drawn mark
 * rather than the view's edge. Both read the same table, so changing a point in strokeOf moves the
 * drawing and the frame together.
 */
#include "app/settings/SettingsAccessoryView.h"

#include <algorithm>
#include <array>

#include "platform/uikit/UIGraphics.h"

namespace {

// A mark's line about the middle of the view.
struct Stroke {
    // Offsets from the view's centre, not positions in the view.
    std::array<CGPoint, 3> points;
    CGFloat width;
};

// Every type other than DisclosureIndicator, Checkmark included, gets the tick.
Stroke strokeOf(SettingsAccessoryType type) {
    // A chevron 6.5 points wide and 13 high, pointing right; a tick 14 points wide.
    if (type == SettingsAccessoryType::DisclosureIndicator) return {{{{-3, -6.5}, {3.5, 0}, {-3, 6.5}}}, 2};
    return {{{{-7, 0}, {-2, 5}, {7, -5.5}}}, 2.5};
}

}  // namespace

SettingsAccessoryView::SettingsAccessoryView(CGRect frame, SettingsAccessoryType type) : UIView(frame), type_(type) {
    setBackgroundColor(UIColor::clearColor());
    setUserInteractionEnabled(false);
    setNeedsDisplay();
}

CGRect SettingsAccessoryView::markFrame() const {
    const Stroke stroke = strokeOf(type_);
    // Starting at 0 keeps the centre inside the box. For the chevron this gives left −3, right
    // 3.5, top −6.5, bottom 6.5.
    CGFloat left = 0, right = 0, top = 0, bottom = 0;
    for (const CGPoint& p : stroke.points) {
        left = std::min(left, p.x), right = std::max(right, p.x);
        top = std::min(top, p.y), bottom = std::max(bottom, p.y);
    }
    // The round caps and joins reach half the line's width beyond the points.
    const CGRect points =
        CGRectMake(CGRectGetMidX(bounds()) + left, CGRectGetMidY(bounds()) + top, right - left, bottom - top);
    // For the chevron in a 44×44 view, the points span x 19–25.5 and y 15.5–28.5. Growing by half
    // the width of 2 gives x 18, y 14.5, 8.5 wide and 15 high.
    return CGRectInset(points, -stroke.width / 2, -stroke.width / 2);
}

void SettingsAccessoryView::drawRect(CGRect rect) {
    const CGContextRef c = UIGraphicsGetCurrentContext();
    // Without a current context, nothing is drawn.
    if (!c) return;
    const CGFloat mx = CGRectGetMidX(bounds()), my = CGRectGetMidY(bounds());
    const Stroke stroke = strokeOf(type_);
    CGContextSetStrokeColorWithColor(c, tintColor().CGColor());
    CGContextSetLineCap(c, kCGLineCapRound);
    CGContextSetLineJoin(c, kCGLineJoinRound);
    CGContextSetLineWidth(c, stroke.width);
    CGContextBeginPath(c);
    CGContextMoveToPoint(c, mx + stroke.points[0].x, my + stroke.points[0].y);
    for (std::size_t i = 1; i < stroke.points.size(); ++i)
        CGContextAddLineToPoint(c, mx + stroke.points[i].x, my + stroke.points[i].y);
    CGContextStrokePath(c);
}

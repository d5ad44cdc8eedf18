// Alerts and sheets as the screen shows them: the lines that part a group's buttons stay inside
// its rounded panel, and none runs along a panel's top, where nothing lies above to part.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/uikit/UIAlertPresentation.h"
#include "support/TouchHarness.h"

namespace {

// The mean grey of one row of pixels at the y (points) from x0 to x1 (points).
double greyOfRow(const TouchHarness& ui, CGFloat y, CGFloat x0, CGFloat x1) {
    const double px = UIScreen::mainScreen().scale();
    const CGColor c = meanColor(ui.screenshot(), CGRectMake(x0 * px, y * px, (x1 - x0) * px, 1));
    return (c.r + c.g + c.b) / 3;
}

TEST(AlertPresentationTest, LinesPartTheButtonsOfAGroupButNoneRunsAlongItsTopOrPastItsCorners) {
    TouchHarness ui;
    const struct {
        const char* what;
        UIAlertPresentation::Style style;
        std::string title;
    } cases[] = {
        {"a sheet without a title", UIAlertPresentation::Style::Sheet, ""},
        {"a sheet with a title", UIAlertPresentation::Style::Sheet, "Aspect"},
        {"an alert without a title", UIAlertPresentation::Style::Alert, ""},
    };
    for (const auto& c : cases) {
        auto shown = std::make_shared<UIAlertPresentation>();
        shown->style = c.style;
        shown->title = c.title;
        shown->buttons = {{"Original"}, {"Square"}, {"Wide"}, {"Cancel", UIAlertButtonKind::Cancel}};
        UIAlertPresentation::show(shown);
        ASSERT_TRUE(shown->isShown()) << c.what;
        // The groups' tops: the first button's without a title, and the cancel button's apart.
        for (int i : {0, 3}) {
            const CGRect b = shown->buttonFrame(i);
            const bool topOfGroup = i == 3 ? c.style == UIAlertPresentation::Style::Sheet : c.title.empty();
            const double middle = greyOfRow(ui, CGRectGetMinY(b), CGRectGetMinX(b) + 30, CGRectGetMaxX(b) - 30);
            const double corner = greyOfRow(ui, CGRectGetMinY(b), CGRectGetMinX(b), CGRectGetMinX(b) + 1);
            const std::string where = std::string(c.what) + ": over button " + std::to_string(i);
            if (topOfGroup) {
                EXPECT_GT(middle, 0.9) << where << ", the panel's own top, no line";
                EXPECT_LT(corner, 0.3) << where << ", outside the rounded corner, the dimmed screen";
            } else {
                EXPECT_NEAR(middle, 0.8, 0.05) << where << ", the line parting it from what is above";
            }
        }
        const CGRect second = shown->buttonFrame(1);
        EXPECT_NEAR(greyOfRow(ui, CGRectGetMinY(second), CGRectGetMinX(second) + 30, CGRectGetMaxX(second) - 30), 0.8,
                    0.05)
            << c.what << ": the line between two buttons";
        shown->dismissWithIndex(shown->cancelIndex());
    }
}

}  // namespace

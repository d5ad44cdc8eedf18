#pragma once
// The small marks at the right of a settings row, drawn in the tint colour: a disclosure
// chevron (a row that opens a page) or a check mark (the chosen option).
#include "platform/uikit/UIView.h"

enum class SettingsAccessoryType { DisclosureIndicator = 1, Checkmark = 3 };

class SettingsAccessoryView : public UIView {
public:
    SettingsAccessoryView(CGRect frame, SettingsAccessoryType type);
    // The room a row's text leaves before the mark, as a table cell's text leaves before its
    // accessory.
    static constexpr CGFloat kTextGap = 8;

    SettingsAccessoryType accessoryType() const { return type_; }
    // Where the mark is drawn, its line's width included, in the view's own space.
    CGRect markFrame() const;
    void drawRect(CGRect rect) override;
    void tintColorDidChange() override { setNeedsDisplay(); }

private:
    SettingsAccessoryType type_;
};

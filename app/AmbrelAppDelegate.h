#pragma once
// The application's delegate: builds the one window with the main screen as the root of a
// navigation controller, keeps the device's orientation in the device constants, hands
// every application event to the main screen unchanged, and lends the lower layers what they
// take from the application.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/AmbrelViewController.h"
#include "platform/uikit/NSStringDrawing.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIWindow.h"

class UIBarButtonItem;

class AmbrelAppDelegate : public UIApplicationDelegate {
public:
    AmbrelAppDelegate();
    ~AmbrelAppDelegate() override;

    // Made once before the first delegate: the rating prompt's settings, and what the lower
    // layers take from the application (the share sheet's crop screen, its menus' anchor and
    // bar title look, the photos' geotag source).
    static void initialize();
    // Read whenever a share menu shows: the photo browser's share button (its toolbar's first
    // item) of the moment, null while there is none; the main navigation bar's title look.
    static std::shared_ptr<UIBarButtonItem> shareMenuAnchor();
    static std::optional<NSStringAttributes> mainTitleTextAttributes();
    // The home-screen quick actions of the resources' shortcut table, in order.
    static std::vector<UIApplicationShortcutItem> shortcutItemsFromResources();

    bool application(UIApplication& application, const UIApplicationLaunchOptions& launchOptions) override;
    // Portrait only on a phone; every upright orientation on a pad.
    UIInterfaceOrientationMask application(UIApplication& application, UIWindow* window) override;
    void application(UIApplication& application, const UIApplicationShortcutItem& shortcutItem,
                     std::function<void(bool succeeded)> completionHandler) override;
    void applicationWillResignActive(UIApplication& application) override;
    void applicationDidEnterBackground(UIApplication& application) override;
    void applicationWillEnterForeground(UIApplication& application) override;
    void applicationDidBecomeActive(UIApplication& application) override;
    void applicationWillTerminate(UIApplication&) override {}
    void applicationOrientationChanged();

    const std::shared_ptr<UIWindow>& window() const { return window_; }
    // Not owned: the navigation controller holds it.
    AmbrelViewController* viewController() const { return viewController_; }

private:
    std::shared_ptr<UIWindow> window_;
    AmbrelViewController* viewController_ = nullptr;
};

// The rating prompt's configuration (days and uses before prompting, the reminder period,
// logging, prompting at launch), made once before the first delegate.
void configureRatingPrompt();

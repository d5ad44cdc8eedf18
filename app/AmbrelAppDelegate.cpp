/*
 * Launch builds the window, a navigation controller and the main view controller, starts
 * orientation notifications and keeps the current orientation in AppConstants. After that,
 * lifecycle and quick-action events go to that controller, or are dropped while there is none. A
 * one-time static setup, run from the constructor, configures the rating prompt and registers
 * providers with ShareActivity and GeotagSource. The ShareActivity providers look up
 * AmbrelViewController's shared instance each time they are called, and return null or nullopt
 * while the screen, browser, toolbar or navigation controller is missing.
 */
#include "app/AmbrelAppDelegate.h"

#include <cstdio>
#include <fstream>

#include <nlohmann/json.hpp>

#include "camera/location/LocationUtility.h"
#include "library/browser/PhotoCollectionView.h"
#include "library/metadata/GeotagSource.h"
#include "library/sharing/ShareActivity.h"
#include "model/DeviceUtility.h"
#include "platform/foundation/NSBundle.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIToolbar.h"
#include "screens/rating/RatingPrompt.h"
#include "screens/sharing/SquareCropSharingScreen.h"

// The home-screen quick actions as the resources declare them, in order (F1-F4).
std::vector<UIApplicationShortcutItem> AmbrelAppDelegate::shortcutItemsFromResources() {
    // A missing resource, a file that is not valid JSON, and a top-level value that is not a list
    // all give an empty list.
    std::vector<UIApplicationShortcutItem> items;
    const std::string path = NSBundle::mainBundle().pathForResource("shortcuts", "json", "shortcuts");
    if (path.empty()) return items;
    std::ifstream in(path);
    // With exceptions off, malformed JSON yields a discarded value rather than throwing, and the
    // is_array test below rejects it.
    const nlohmann::json table = nlohmann::json::parse(in, nullptr, false);
    if (!table.is_array()) {
        std::fprintf(stderr, "tavorin: the shortcut table %s is not a JSON list\n", path.c_str());
        return items;
    }
    // Entries that are not objects, or lack a string "type", are skipped. The title falls back to
    // the type, so {"type":"camera"} gives an item titled "camera".
    for (const auto& entry : table)
        if (entry.is_object() && entry.contains("type") && entry["type"].is_string())
            items.push_back({entry["type"].get<std::string>(), entry.value("title", entry["type"].get<std::string>())});
    return items;
}

// Only initialize's one-time static calls this, so these values are set on the shared prompt once
// per process.
void configureRatingPrompt() {
    RatingPrompt& rating = RatingPrompt::sharedInstance();
    rating.setDaysUntilPrompt(3.0f);
    rating.setUsesUntilPrompt(7);
    rating.setRemindPeriod(7.0f);
    rating.setVerboseLogging(false);
    rating.setPromptAtLaunch(true);
}

// Each link of the chain is checked for null, so a missing screen, browser, toolbar or an empty
// toolbar all yield null.
std::shared_ptr<UIBarButtonItem> AmbrelAppDelegate::shareMenuAnchor() {
    const AmbrelViewController* main = AmbrelViewController::sharedInstance();
    const PhotoCollectionView* browser = main ? main->photoCollectionView().get() : nullptr;
    const UIToolbar* toolbar = browser ? browser->toolbar().get() : nullptr;
    return toolbar && !toolbar->items().empty() ? toolbar->items().front() : nullptr;
}

std::optional<NSStringAttributes> AmbrelAppDelegate::mainTitleTextAttributes() {
    AmbrelViewController* main = AmbrelViewController::sharedInstance();
    UINavigationController* navigation = main ? main->navigationController() : nullptr;
    return navigation ? navigation->navigationBar()->titleTextAttributes() : std::nullopt;
}

// The comma operator runs the five registrations left to right, and the function-local static
// makes them run on the first call only, however many delegates are built.
void AmbrelAppDelegate::initialize() {
    // The share sheet's Instagram hand-off crops on the square crop screen, its menus stand at
    // the album's share button and the crop's bar titles as the main bar does; photos are
    // geotagged with what the location utility follows.
    static const bool configured =
        (configureRatingPrompt(), SquareCropSharingScreen::install(),
         ShareActivity::setMenuAnchorProvider(&AmbrelAppDelegate::shareMenuAnchor),
         ShareActivity::setTitleTextAttributesProvider(&AmbrelAppDelegate::mainTitleTextAttributes),
         GeotagSource::install(&LocationUtility::sharedInstance()), true);
    (void)configured;
}

// Calling initialize here puts the providers in place before any launch callback can show a share
// menu.
AmbrelAppDelegate::AmbrelAppDelegate() { initialize(); }

// The orientation observer's block captures this, so it must be removed before the delegate goes.
AmbrelAppDelegate::~AmbrelAppDelegate() {
    // The delegate lives as long as the process; a test's ends before it.
    NSNotificationCenter::defaultCenter().removeObserver(this);
}

bool AmbrelAppDelegate::application(UIApplication& application, const UIApplicationLaunchOptions&) {
    application.setShortcutItems(shortcutItemsFromResources());
    window_ = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
    auto controller = std::make_shared<AmbrelViewController>();
    // The raw pointer is kept; ownership passes to the navigation controller, which the window
    // holds.
    viewController_ = controller.get();
    window_->setRootViewController(std::make_shared<UINavigationController>(controller));
    window_->makeKeyAndVisible();

    // Notifications are started before the orientation is read, since the device reports an
    // unknown orientation until they are.
    UIDevice& device = UIDevice::currentDevice();
    device.beginGeneratingDeviceOrientationNotifications();
    NSNotificationCenter::defaultCenter().addObserver(
        this, UIDeviceOrientationDidChangeNotification,
        [this](const NSNotification&) { applicationOrientationChanged(); });
    AppConstants::setOrientation(static_cast<int>(device.orientation()));
    return true;
}

UIInterfaceOrientationMask AmbrelAppDelegate::application(UIApplication&, UIWindow*) {
    return DeviceUtility::isIPad() ? UIInterfaceOrientationMaskAll : UIInterfaceOrientationMaskPortrait;
}

// The stored value is updated first, and the controller receives it from AppConstants.
void AmbrelAppDelegate::applicationOrientationChanged() {
    AppConstants::setOrientation(static_cast<int>(UIDevice::currentDevice().orientation()));
    if (viewController_) viewController_->applicationOrientationChanged(AppConstants::orientation());
}

void AmbrelAppDelegate::application(UIApplication& application, const UIApplicationShortcutItem& shortcutItem,
                                    std::function<void(bool)> completionHandler) {
    // Before launch has made the controller, the shortcut is dropped and the completion handler is
    // never called.
    if (viewController_) viewController_->application(application, shortcutItem, std::move(completionHandler));
}

void AmbrelAppDelegate::applicationWillResignActive(UIApplication& application) {
    if (viewController_) viewController_->applicationWillResignActive(application);
}

void AmbrelAppDelegate::applicationDidEnterBackground(UIApplication& application) {
    if (viewController_) viewController_->applicationDidEnterBackground(application);
}

void AmbrelAppDelegate::applicationWillEnterForeground(UIApplication& application) {
    if (viewController_) viewController_->applicationWillEnterForeground(application);
}

void AmbrelAppDelegate::applicationDidBecomeActive(UIApplication& application) {
    if (viewController_) viewController_->applicationDidBecomeActive(application);
}

// The application mode's usage and its run: the device profile, the camera, then the application.
#include "app/ApplicationMode.h"

#include <filesystem>
#include <ostream>

#include "app/AmbrelAppDelegate.h"
#include "camera/capture/CameraController.h"
#include "model/DeviceUtility.h"
#include "platform/avfoundation/CaptureRig.h"
#include "platform/foundation/HeapReuse.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/opengles/EAGLContext.h"
#include "platform/uikit/UIApplicationMain.h"
#include "platform/uikit/UIScreen.h"

namespace ApplicationMode {

// The settle limit shown comes from the run loop's own default, so the usage text follows that
// constant.
void PrintUsage(std::ostream& out) {
    out << "The application (no photo and no render option):\n"
           "  tavorin [--device phone|pad] [--no-force-touch] [--camera SOURCE] [--shortcut TYPE]\n"
           "          [--headless --script FILE [--screenshots DIR] [--settle-limit SECONDS]]\n"
           "  SOURCE: simulated, v4l2[:/dev/videoN], lavfi:GRAPH or none (default: the first webcam,\n"
           "  else the simulated camera). A script has one command a line: tap X Y, drag X0 Y0 X1 Y1 S,\n"
           "  key NAME, wait S, shot NAME.png. Each step first waits for the work the last ones\n"
           "  started (a photo loading, a save) up to the settle limit, "
        << NSRunLoop::kDefaultSettleLimit
        << " s unless given;\n"
           "  work still under way then ends the script with status 2, named.\n"
           "  tavorin --sample [render options]   renders the sample photograph\n";
}

// Process-wide state is set in a fixed order: driver, heap, device profile, caches, camera. Only
// then is control handed to UIApplicationMain, whose status is returned. A camera that won't
// configure, or a missing script, returns kExitUsage before the application starts.
int Run(const Options& options, std::ostream& err) {
    platform::EAGLContext::prepareDriver();  // before any thread starts
    HeapReuse::KeepFreedBuffers();
    UIDeviceProfile profile = options.device == "pad" ? UIDeviceProfile::pad() : UIDeviceProfile::phone();
    // Only this copy of the chosen profile is changed, before it becomes current.
    if (!options.forceTouch) profile.forceTouchCapability = UIForceTouchCapability::Unavailable;
    UIDeviceProfile::setCurrent(profile);
    // The caches are reset after the new profile is current, so anything they hold is worked out
    // again from it.
    DeviceUtility::resetCaches();
    std::string error;
    // Without --camera the rig gets its default sources; the rig's message follows "--camera: " on
    // failure.
    if (!platform::CaptureRig::shared().configure(options.camera.value_or(platform::CaptureRig::defaultSources()),
                                                  &error)) {
        err << "--camera: " << error << "\n";
        return kExitUsage;
    }
    if (options.headless) {
        // With the error_code overloads, a path that cannot be checked gives false instead of
        // throwing. A folder fails the test just as a missing file does.
        std::error_code missing;
        if (!std::filesystem::is_regular_file(options.script, missing)) {
            err << options.script << ": no such script\n";
            return kExitUsage;
        }
        // Makes the screenshot folder along with any missing parents.
        if (!options.screenshots.empty()) std::filesystem::create_directories(options.screenshots, missing);
    }
    // Said once, so a person knows whether the GPU or software draws (and why it is slow).
    const std::string renderer = platform::EAGLContext::rendererDescription();
    err << "tavorin: rendering with " << renderer << "\n";
    CameraController::installInGraphicsViews();
    UIApplicationRunOptions run;
    run.headless = options.headless;
    run.script = options.script;
    run.screenshots = options.screenshots;
    // Only a given limit overrides; otherwise the run keeps the default that
    // UIApplicationRunOptions has.
    if (options.settleLimit) run.settleLimit = *options.settleLimit;
    run.shortcut = options.shortcut;
    run.title = "Tavorin";
    // The delegate's ownership passes to UIApplicationMain.
    return UIApplicationMain(run, std::make_unique<AmbrelAppDelegate>(), err);
}

}  // namespace ApplicationMode

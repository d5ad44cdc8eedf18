// Handing a file to another program: the configured openers (decoded strictly, a corrupt file
// set aside), the desktop's handlers through GIO, the "Open In" menu's delegate calls, and the
// real launch of a stand-in program whose arguments arrive exactly as written, and an opener
// that cannot start or fails, said in an alert.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/mobilecoreservices/UTType.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIDocumentInteractionController.h"
#include "support/HangGuard.h"
#include "support/OpenerFixture.h"

namespace {

namespace fs = std::filesystem;

// Records each delegate call in order as a string ("begin <id>" or "dismiss"), so a test can
// compare the whole sequence at once.
class MenuLog : public UIDocumentInteractionControllerDelegate {
public:
    void documentInteractionControllerWillBeginSendingToApplication(UIDocumentInteractionController&,
                                                                    const std::string& application) override {
        // The application passed here is the opener's identifier, not its display name, as the
        // expectations "begin viewer" and "begin tavorin-test-viewer.desktop" show.
        calls.push_back("begin " + application);
    }
    void documentInteractionControllerDidDismissOpenInMenu(UIDocumentInteractionController&) override {
        calls.push_back("dismiss");
    }
    std::vector<std::string> calls;
};

// Adds to OpenerFixture's root, opener registration and menu choosing: a document file to hand
// over, and a controller wired to one shared call log.
class DocumentInteractionTest : public OpenerFixture {
protected:
    // Writes "the bytes of <name>" under root/tmp, so a launched program's record can be compared
    // with exactly this content; an existing file of that name is overwritten.
    fs::path writeFile(const std::string& name) {
        const fs::path path = root / "tmp" / name;
        std::ofstream(path, std::ios::binary) << "the bytes of " << name;
        return path;
    }
    // Every controller a test makes reports to the same log, so a test that presents more than
    // once clears log->calls when it needs the calls of one pass alone.
    std::shared_ptr<UIDocumentInteractionController> controllerFor(const fs::path& path) {
        auto controller = UIDocumentInteractionController::interactionControllerWithURL(NSURL::fileURLWithPath(path));
        controller->setDelegate(log);
        return controller;
    }
    std::shared_ptr<MenuLog> log = std::make_shared<MenuLog>();
};

// Each corrupt text must give no openers and a problem, and must move the file aside byte for byte
// so no openers file is left. A valid registration afterwards is read back in order and left in
// place.
TEST_F(DocumentInteractionTest, ConfiguredOpenersAreDecodedStrictlyAndACorruptFileIsSetAside) {
    // Each entry breaks one rule: text that is not JSON, a top-level array, openers that is not an
    // array, an extra top-level key, no exec, an empty exec, an empty name, types as a string, a
    // non-string argument, or an extra key on an opener.
    const char* corrupt[] = {
        "not json",
        "[]",
        R"({"openers": {}})",
        R"({"openers": [], "more": 1})",
        R"({"openers": [{"id": "a", "name": "A", "types": ["public.jpeg"]}]})",
        R"({"openers": [{"id": "a", "name": "A", "types": ["public.jpeg"], "exec": []}]})",
        R"({"openers": [{"id": "a", "name": "", "types": ["public.jpeg"], "exec": ["x"]}]})",
        R"({"openers": [{"id": "a", "name": "A", "types": "public.jpeg", "exec": ["x"]}]})",
        R"({"openers": [{"id": "a", "name": "A", "types": ["public.jpeg"], "exec": ["x", 2]}]})",
        R"({"openers": [{"id": "a", "name": "A", "types": ["public.jpeg"], "exec": ["x"], "shell": true}]})",
    };
    for (const char* text : corrupt) {
        writeOpeners(text);
        const auto file = UIDocumentOpeners::configuredOpeners();
        EXPECT_TRUE(file.openers.empty()) << text;
        ASSERT_TRUE(file.problem) << text;
        ASSERT_TRUE(file.setAsidePath) << text;
        EXPECT_FALSE(fs::exists(openersFile())) << text;
        std::ifstream aside(*file.setAsidePath);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), {}), text) << "nothing of the user's is lost";
        fs::remove(*file.setAsidePath);
    }
    // The file's order is kept: the first registered opener comes back at index 0.
    registerOpeners({testOpener("viewer", "Viewer", {"public.jpeg"}), testOpener("any", "Any", {"public.image"})});
    const auto file = UIDocumentOpeners::configuredOpeners();
    EXPECT_FALSE(file.problem);
    ASSERT_EQ(file.openers.size(), 2u);
    EXPECT_EQ(file.openers[0].identifier, "viewer");
    EXPECT_EQ(file.openers[1].name, "Any");
    EXPECT_TRUE(fs::exists(openersFile()));
}

TEST_F(DocumentInteractionTest, OpenersTakeTheTypesTheyNameAndTheirKinds) {
    registerOpeners({testOpener("viewer", "Viewer", {"public.jpeg"}), testOpener("any", "Any", {"public.image"}),
                     testOpener("gram", "Gram", {kUTTypeInstagramExclusive})});
    // Each case pairs a declared type with a file name. With public.image and a .jpg file, the
    // jpeg-only Viewer is offered as well as Any. A .png under public.png gets only the image
    // opener, and plain text gets none. Names come in registration order.
    struct Case {
        const char* type;
        const char* file;
        std::vector<std::string> names;
    } cases[] = {
        {"public.image", "Tavorin.jpg", {"Viewer", "Any"}},
        {"public.png", "Tavorin.png", {"Any"}},
        {"com.instagram.exclusivegram", "Tavorin.igo", {"Gram"}},
        {"public.plain-text", "notes.txt", {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> names;
        for (const auto& opener : UIDocumentOpeners::openersForDocument(c.type, (root / c.file).string()))
            names.push_back(opener.name);
        EXPECT_EQ(names, c.names) << c.type;
    }
}

TEST_F(DocumentInteractionTest, ChoosingAnOpenerLaunchesItWithItsArgumentsIntact) {
    // The argument holds shell quoting, command substitution, pipes and redirection. The checks
    // below, that no "pwned" file appears in the record directory or the current one, show it
    // reached the program as one literal argument and no shell ran it.
    const std::string tricky = "a b; $(touch pwned) `touch pwned` 'q' \"z\" | & > out *";
    // Traced placeholders: %{Caption} becomes the annotation's Caption value, "100%%" becomes
    // "100%", and %{missing}, which the annotation lacks, becomes an empty argument rather than
    // being dropped.
    registerOpeners({testOpener("viewer", "Viewer", {"public.jpeg"}, {tricky, "%{Caption}", "100%%", "%{missing}"})});
    const fs::path file = writeFile("Tavorin.jpg");
    auto controller = controllerFor(file);
    controller->setAnnotation({{"Caption", "Created with #TavorinApp & $HOME"}});
    // The menu lists the matching openers and then Cancel; presenting returns true only when a
    // menu was shown.
    ASSERT_TRUE(controller->presentOpenInMenuFromRect(CGRectZero, nullptr, true));
    EXPECT_EQ(shownTitles(), (std::vector<std::string>{"Viewer", "Cancel"}));
    choose("Viewer");
    // The chosen opener's identifier is announced before the dismissal, and a launch that succeeds
    // shows no alert.
    EXPECT_EQ(log->calls, (std::vector<std::string>{"begin viewer", "dismiss"}));
    EXPECT_EQ(UIAlertPresentation::shown(), nullptr);
    const auto record = waitForRecord();
    ASSERT_TRUE(record);
    // The recorded arguments begin with the document's path, followed by the expanded extra
    // arguments in their written order.
    EXPECT_EQ(record->arguments,
              (std::vector<std::string>{file.string(), tricky, "Created with #TavorinApp & $HOME", "100%", ""}));
    EXPECT_EQ(record->file, "the bytes of Tavorin.jpg");
    EXPECT_FALSE(fs::exists(root / "record" / "pwned"));
    EXPECT_FALSE(fs::exists("pwned"));
}

// Two failures are covered. A program path that does not exist fails to start, and the system's
// error text is reported. A program that exits non-zero is reported with its status. Both alerts
// are titled "Cannot Open In <name>".
TEST_F(DocumentInteractionTest, AnOpenerThatCannotStartOrFailsSaysWhyInAnAlert) {
    const std::string missing = (root / "no-such-viewer").string();
    // In sh -c, the word after the script becomes $0, so "sh" fills it and the %f path lands in
    // $1, unused by "exit 2".
    registerOpeners({{{"id", "gone"}, {"name", "Gone"}, {"types", {"public.jpeg"}}, {"exec", {missing, "%f"}}},
                     {{"id", "failing"},
                      {"name", "Failing"},
                      {"types", {"public.jpeg"}},
                      {"exec", {"/bin/sh", "-c", "exit 2", "sh", "%f"}}}});
    struct Case {
        std::string opener, said;
    } cases[] = {
        {"Gone", missing + " could not be started: No such file or directory"},
        {"Failing", "/bin/sh ended with status 2"},
    };
    for (const auto& c : cases) {
        auto controller = controllerFor(writeFile("Tavorin.jpg"));
        ASSERT_TRUE(controller->presentOpenInMenuFromRect(CGRectZero, nullptr, true));
        choose(c.opener);
        // The program runs beside the test, in real time.
        hangguard::WaitUntil([] { return UIAlertPresentation::shown() != nullptr; },
                             [this] {
                                 // Each poll steps the UI by 0.01 and then sleeps 5 ms of real
                                 // time, so the child's exit can be noticed and its alert
                                 // presented.
                                 ui->advance(0.01);
                                 std::this_thread::sleep_for(std::chrono::milliseconds(5));
                             });
        UIAlertPresentation* shown = UIAlertPresentation::shown();
        ASSERT_NE(shown, nullptr) << c.opener << ": the failure is said";
        EXPECT_EQ(shown->title, "Cannot Open In " + c.opener);
        EXPECT_EQ(shown->message, c.said);
        // OK dismisses the alert, so the next case's wait does not find this one still shown.
        choose("OK");
    }
}

TEST_F(DocumentInteractionTest, DismissingTheMenuOnlySaysSo) {
    registerOpeners({testOpener("viewer", "Viewer", {"public.jpeg"})});
    // Both Cancel and the Escape key must produce only a dismiss call and no alert. Across both
    // passes, nothing is launched.
    for (const char* how : {"Cancel", "Escape"}) {
        log->calls.clear();
        auto controller = controllerFor(writeFile("Tavorin.jpg"));
        ASSERT_TRUE(controller->presentOpenInMenuFromRect(CGRectZero, nullptr, true));
        if (std::string(how) == "Cancel") choose("Cancel");
        else ui->key("Escape");
        // Work left pending by the dismissal runs before the log is checked.
        loop.runUntilIdle();
        EXPECT_EQ(log->calls, std::vector<std::string>{"dismiss"}) << how;
        EXPECT_EQ(UIAlertPresentation::shown(), nullptr) << how;
    }
    EXPECT_FALSE(launched());
}

// With no openers, and then with only a png opener, a jpeg file gets no menu. Presenting returns
// false, and the delegate hears nothing, not even a dismiss.
TEST_F(DocumentInteractionTest, NoOpenerForTheTypeShowsNoMenu) {
    auto controller = controllerFor(writeFile("Tavorin.jpg"));
    EXPECT_FALSE(controller->presentOpenInMenuFromRect(CGRectZero, nullptr, true));
    registerOpeners({testOpener("png", "PNG only", {"public.png"})});
    EXPECT_FALSE(controller->presentOpenInMenuFromRect(CGRectZero, nullptr, true));
    EXPECT_EQ(UIAlertPresentation::shown(), nullptr);
    EXPECT_TRUE(log->calls.empty());
}

// The URL reports as openable only once some opener takes the exclusive type; a general image
// opener is not enough, and opening the URL still returns false.
TEST_F(DocumentInteractionTest, TheInstagramProgramIsThereWhenAnOpenerTakesItsType) {
    auto& application = UIApplication::sharedApplication();
    EXPECT_FALSE(application.canOpenURL("instagram://app"));
    registerOpeners({testOpener("viewer", "Viewer", {"public.image"})});
    EXPECT_FALSE(application.canOpenURL("instagram://app"));
    registerOpeners({testOpener("gram", "Gram", {kUTTypeInstagramExclusive})});
    EXPECT_TRUE(application.canOpenURL("instagram://app"));
    EXPECT_FALSE(application.openURL("instagram://app")) << "only asked about, never opened";
}

// The environment variable turns on desktop openers. The entry's identifier is its .desktop file
// name, and its Exec line runs the fixture's program with the record directory and %f.
TEST_F(DocumentInteractionTest, ADesktopEntryForJpegIsOfferedThroughGioAndLaunched) {
    setEnv("TAVORIN_DESKTOP_OPENERS", "1");
    fs::create_directories(root / "data" / "applications");
    std::ofstream(root / "data" / "applications" / "tavorin-test-viewer.desktop")
        << "[Desktop Entry]\nType=Application\nName=Tavorin Test Viewer\n"
        << "Exec=" << program.string() << " " << (root / "record").string() << " %f\n"
        << "MimeType=image/jpeg;\n";
    // GIO finds handlers through the folder's MIME index, as the desktop's tools write it.
    std::ofstream(root / "data" / "applications" / "mimeinfo.cache")
        << "[MIME Cache]\nimage/jpeg=tavorin-test-viewer.desktop;\n";
    const fs::path file = writeFile("Tavorin.jpg");
    bool offered = false;
    // The loop keeps scanning after a match, and offered stays true through the ||.
    for (const auto& opener : UIDocumentOpeners::openersForDocument(kUTTypeImage, file.string()))
        offered =
            offered || (opener.identifier == "tavorin-test-viewer.desktop" && opener.name == "Tavorin Test Viewer");
    ASSERT_TRUE(offered);
    auto controller = controllerFor(file);
    // The controller is given the same type that the lookup above used.
    controller->setUTI(kUTTypeImage);
    ASSERT_TRUE(controller->presentOpenInMenuFromRect(CGRectZero, nullptr, true));
    choose("Tavorin Test Viewer");
    EXPECT_EQ(log->calls, (std::vector<std::string>{"begin tavorin-test-viewer.desktop", "dismiss"}));
    const auto record = waitForRecord();
    ASSERT_TRUE(record);
    // Only one argument is recorded: the record directory that comes before %f in Exec is not
    // among the recorded arguments.
    ASSERT_EQ(record->arguments.size(), 1u);
    EXPECT_EQ(fs::path(record->arguments[0]).filename(), "Tavorin.jpg");
    EXPECT_EQ(record->file, "the bytes of Tavorin.jpg");
}

}  // namespace

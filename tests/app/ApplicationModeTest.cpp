// The program's command line between the application and the render job: which arguments
// open the application, which render, and which are refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ApplicationMode.h"

namespace {

using namespace ApplicationMode;

TEST(ApplicationMode, ArgumentsChooseTheApplicationOrTheRender) {
    // An empty list opens the application with its defaults, so all these values hold when no
    // option sets them.
    const Command bare = Parse({});
    ASSERT_TRUE(std::holds_alternative<Options>(bare)) << "no photo and no render option: the application";
    EXPECT_EQ(std::get<Options>(bare).device, "phone");
    EXPECT_FALSE(std::get<Options>(bare).camera) << "the default camera";
    EXPECT_TRUE(std::get<Options>(bare).forceTouch);

    const Command chosen =
        Parse({"--device", "pad", "--camera", "none", "--shortcut", "Enhance Photo", "--no-force-touch"});
    // --no-force-touch clears forceTouch, which stays on otherwise; the other options pass their
    // value through as written.
    ASSERT_TRUE(std::holds_alternative<Options>(chosen));
    EXPECT_FALSE(std::get<Options>(chosen).forceTouch);
    EXPECT_EQ(std::get<Options>(chosen).device, "pad");
    EXPECT_EQ(std::get<Options>(chosen).camera, "none");
    EXPECT_EQ(std::get<Options>(chosen).shortcut, "Enhance Photo");

    // --headless and --script come together here because each is refused without the other (see
    // the mistakes test below).
    const Command headless = Parse({"--headless", "--script", "s.txt", "--screenshots", "shots"});
    ASSERT_TRUE(std::holds_alternative<Options>(headless));
    EXPECT_TRUE(std::get<Options>(headless).headless);
    EXPECT_EQ(std::get<Options>(headless).script, "s.txt");
    EXPECT_EQ(std::get<Options>(headless).screenshots, "shots");
    EXPECT_FALSE(std::get<Options>(headless).settleLimit) << "the run loop's own limit";
    // 2.5 is kept as a double; the second test shows that 0, -3, 5s and inf are refused, so only a
    // positive finite number passes.
    const Command patient = Parse({"--headless", "--script", "s.txt", "--settle-limit", "2.5"});
    ASSERT_TRUE(std::holds_alternative<Options>(patient));
    EXPECT_EQ(std::get<Options>(patient).settleLimit, 2.5);

    // passed is what the render job receives. The table shows --sample taken out and the rest kept
    // in order: {"--sample", "--mode", "Dramatic 2"} passes {"--mode", "Dramatic 2"} with sample
    // true.
    struct Render {
        std::vector<std::string> arguments;
        std::vector<std::string> passed;
        bool sample;
    };
    // A photo path, --mode or --help chooses the render even without --sample.
    for (const Render& r : std::vector<Render>{
             {{"--sample"}, {}, true},
             {{"--sample", "--mode", "Dramatic 2"}, {"--mode", "Dramatic 2"}, true},
             {{"photo.jpg", "out.png"}, {"photo.jpg", "out.png"}, false},
             {{"--mode", "Clarity 1"}, {"--mode", "Clarity 1"}, false},
             {{"--help"}, {"--help"}, false},
         }) {
        const Command command = Parse(r.arguments);
        // The failure message names arguments.front(), so every case keeps at least one argument.
        ASSERT_TRUE(std::holds_alternative<RenderArguments>(command)) << r.arguments.front();
        EXPECT_EQ(std::get<RenderArguments>(command).arguments, r.passed);
        EXPECT_EQ(std::get<RenderArguments>(command).sample, r.sample);
    }
}

TEST(ApplicationMode, MistakesAreRefusedWithTheirReason) {
    // named is text the message must contain: the bad value, the missing partner option, or the
    // option that cannot be combined.
    struct Mistake {
        std::vector<std::string> arguments;
        std::string named;
    };
    // Settle-limit values appear quoted in the message, hence the escaped quotes. A photo path
    // after --device, or --sample with --headless, mixes the application with the render.
    for (const Mistake& m : std::vector<Mistake>{
             {{"--device", "watch"}, "watch"},
             {{"--camera"}, "--camera"},
             {{"--headless"}, "--script"},
             {{"--script", "s.txt"}, "--headless"},
             {{"--device", "pad", "photo.jpg"}, "photo.jpg"},
             {{"--sample", "--headless", "--script", "s.txt"}, "--sample"},
             {{"--headless", "--script", "s.txt", "--settle-limit", "0"}, "\"0\""},
             {{"--headless", "--script", "s.txt", "--settle-limit", "-3"}, "\"-3\""},
             {{"--headless", "--script", "s.txt", "--settle-limit", "5s"}, "\"5s\""},
             {{"--headless", "--script", "s.txt", "--settle-limit", "inf"}, "\"inf\""},
             {{"--headless", "--script", "s.txt", "--settle-limit"}, "--settle-limit needs"},
             {{"--settle-limit", "5"}, "--headless"},
         }) {
        const Command command = Parse(m.arguments);
        ASSERT_TRUE(std::holds_alternative<UsageError>(command)) << m.arguments.front();
        EXPECT_NE(std::get<UsageError>(command).message.find(m.named), std::string::npos)
            << std::get<UsageError>(command).message;
    }
}

}  // namespace

// Every mode of the program ends by the quit signal it was sent, also those
// that do not draw into a window: a headless run, the showroom sheet. Sent
// before the handlers are in, the signal kills at once, which ends the same.
#include "XServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

TEST(SignalEnding, EveryModeEndsByTheSignalItWasSent)
{
    TempDir home;
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int sig;
    };
    const Case cases[] = {
        {"a headless run", {"--render", home.File("frame.png"), "--seconds", "600"}, SIGTERM},
        {"a headless run, Ctrl+C", {"--render", home.File("frame.png"), "--seconds", "600"}, SIGINT},
        {"the showroom", {"--showroom", home.File("sheet.png"), "--size", "2400x1800"}, SIGTERM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = {TarvoProgram()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ChildProcess tarvo;
        ASSERT_TRUE(tarvo.Start(args, {"HOME=" + home.path(), "XDG_CONFIG_HOME=" + home.File("config"),
                                       "XDG_DATA_HOME=" + home.File("data")}));
        SleepSeconds(0.3);
        tarvo.Signal(c.sig);
        EXPECT_EQ(tarvo.Wait(60.0), 128 + c.sig) << tarvo.output;
    }
}

// An alert capture takes the alerts of its own thread only: a worker's check
// that decodes a paint must neither swallow the window thread's alerts nor
// hand its own to the window's recorder.
#include "platform/Alert.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <thread>

TEST(AlertCapture, TakesItsOwnThreadsAlertsAndNestsWithoutTouchingOthers)
{
    AlertRecorder recorder;
    const AlertCapture outer;
    ShowAlert("title", "first here");
    {
        const AlertCapture inner;
        ShowAlert("title", "inside");
        EXPECT_EQ(inner.First(), "inside");
    }
    ShowAlert("title", "second here");
    EXPECT_EQ(outer.First(), "first here");

    std::string workersOwn;
    std::thread worker([&] {
        ShowAlert("title", "from the worker");  // while this thread captures nothing
        const AlertCapture own;
        ShowAlert("title", "captured on the worker");
        workersOwn = own.First();
    });
    worker.join();
    EXPECT_EQ(workersOwn, "captured on the worker");
    ASSERT_EQ(recorder.Texts(), std::vector<std::string>{"from the worker"});
}

// A test fixture with a private Xvfb server for the whole suite and a client
// connection of the test's own to it.
#pragma once

#include "XServer.h"

#include <gtest/gtest.h>

class XHostTest : public testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    static XvfbServer* server;
    Display* display = nullptr;
};

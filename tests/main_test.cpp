// What main() hands to the toolkit, in what order.
#include <gtest/gtest.h>

#include "app/frame.h"
#include "commands/commands.h"
#include "gl_recorder.h"
#include "model/placement.h"

int glsketchMain(int argc, char** argv);

TEST(Main, PassesTheCommandLineToGlutThenWiresTheFourCallbacksAndEntersTheLoop) {
    recorder::reset();
    char program[] = "glsketch";
    char option[] = "-display";
    char value[] = ":7";
    char* argv[] = {program, option, value, nullptr};

    EXPECT_EQ(glsketchMain(3, argv), 0);

    // The command line goes to glutInit untouched, before anything else.
    ASSERT_FALSE(recorder::calls.empty());
    EXPECT_EQ(recorder::calls.front().name, "glutInit");
    EXPECT_EQ(recorder::calls.front().args, std::vector<double>{3});
    EXPECT_EQ(recorder::initArgv, argv);

    // After initialize(): the callbacks in order, then the loop.
    std::vector<std::string> names = recorder::callNames();
    ASSERT_GE(names.size(), 5u);
    const std::vector<std::string> tail(names.end() - 5, names.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"glutMouseFunc", "glutDisplayFunc", "glutReshapeFunc",
                                              "glutKeyboardFunc", "glutMainLoop"}));
    EXPECT_EQ(recorder::count("glutCreateWindow"), 1);
    EXPECT_EQ(recorder::mouseFunc, &onMouse);
    EXPECT_EQ(recorder::displayFunc, &onDisplay);
    EXPECT_EQ(recorder::reshapeFunc, &onReshape);
    EXPECT_EQ(recorder::keyboardFunc, &onKeyboard);
}

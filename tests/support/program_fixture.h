// Puts the program-wide state and the recorder back to a fresh start before
// each test, with a 640x480 window already reported.
#pragma once

#include <GL/glut.h>
#include <gtest/gtest.h>

#include "gl_recorder.h"
#include "model/drawing_state.h"
#include "model/placement.h"

class ProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        initializeDrawingState();
        randomState = 1;
        windowHeight = 480;
        recorder::reset();
    }

    // A left-button press at window point (x, y), y counted from the top.
    static void click(int x, int y) { onMouse(GLUT_LEFT_BUTTON, GLUT_DOWN, x, y); }
};

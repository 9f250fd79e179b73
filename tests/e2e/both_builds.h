// One scene played on this machine's build and on another build of glsketch,
// whose pictures must agree to the last pixel: the Windows build under Wine
// (windows_e2e_test.cpp), an ARM build under qemu (arm_e2e_test.cpp). A
// different compiler, C library, toolkit build or Mesa shows here first.
#pragma once

#include <string>
#include <vector>

#include "session.h"

namespace e2e {

class BothBuilds : public Session {
  protected:
    // Plays the scene on this machine's build, which the fixture started,
    // then on the other build, started as command (its first word the
    // executable) on the same desktop, and expects the same picture; both
    // pictures are saved when they differ, labelled "linux" and label.
    void expectTheSameSceneAs(const std::vector<std::string>& command, const std::string& label);

  private:
    // Places a shape of every kind in every colour, some overlapping, lines at
    // several angles, and circles made smoother and coarser again; checks the
    // picture, so that a difference found later is one of pixels alone.
    void playScene(std::vector<Shape>& shapes);
};

}  // namespace e2e

// The application object of a test executable that does not build the real
// one: the settings root as the program sets it, and the program's resources.
#pragma once

#include "app.h"

namespace nobrel::test {

class TestApp : public CWinApp {
public:
    TestApp();
};

} // namespace nobrel::test

// main() of test executables that need the GUI thread and an application object.
#include "nobrel_resources.h"
#include "test_app.h"

#include <QApplication>

#include <gtest/gtest.h>

nobrel::test::TestApp::TestApp() : CWinApp("Nobrel")
{
    SetRegistryKey("TAVRIK-1");
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QApplication qapp(argc, argv);
    nobrel::res::RegisterResources();
    nobrel::test::TestApp app;
    return RUN_ALL_TESTS();
}

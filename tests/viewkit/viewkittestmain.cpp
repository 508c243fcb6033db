// Runs the tests inside the toolkit's own application object, as the
// application does (offscreen unless QT_QPA_PLATFORM says otherwise).
#include "uiapplication.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    UIApplication app(argc, argv);
    return RUN_ALL_TESTS();
}

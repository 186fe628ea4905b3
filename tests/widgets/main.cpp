/*
 * Sets up GoogleTest, initializes Application, then runs the registered tests.
 */
#include "vcl/Forms.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    Application->Initialize();
    return RUN_ALL_TESTS();
}

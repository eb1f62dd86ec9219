#include <QCoreApplication>

#include <gtest/gtest.h>

// Tests of the Qt layers need an application object for event loops and drivers.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

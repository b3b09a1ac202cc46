// The test plug-in loaded and initialised for one test.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "vlhost/host.h"
#include "vlhost/registry.h"
#include "vlhost/scripts.h"
#include "vlhost/sql.h"

class LoadedPlugin : public ::testing::Test {
 protected:
  void SetUp() override { start({}); }
  // The host goes first, so the plug-in shuts down while the registry is still filled; the shared
  // tables are then emptied for the next test.
  void TearDown() override {
    host_.reset();
    vlhost::clear_registry();
    vlhost::clear_scripts();
    vlhost::close_databases();
  }
  void start(const vlhost::InitOptions& options) {
    // Ends the old host before the new one is built.
    host_.reset();
    host_ = std::make_unique<vlhost::Host>(VL_HOST_TEST_PLUGIN);
    ASSERT_EQ(host_->init(options), fmx::kInitAnswer);
  }

  std::unique_ptr<vlhost::Host> host_;
};

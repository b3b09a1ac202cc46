/*
 * Initialises the host on construction, keeps its answer and shuts down on destruction.
 */
#include "support/plugin_call.h"

namespace vltest {

PluginSession::PluginSession(const vlhost::InitOptions& options) : host_(&FMExternCallProc) {
  init_answer_ = host_.init(options);
}

PluginSession::~PluginSession() { host_.shutdown(); }

}  // namespace vltest

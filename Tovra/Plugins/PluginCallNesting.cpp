/*
 * Counts open scopes up to kMaxDepth; a refused scope was never counted, so its destructor
 * subtracts nothing.
 */
#include "Tovra/Plugins/PluginCallNesting.h"

namespace tovra {

namespace {

int running = 0;

} // namespace

PluginCallNesting::PluginCallNesting() : m_refused(running >= kMaxDepth) {
    if (!m_refused)
        ++running;
}

PluginCallNesting::~PluginCallNesting() {
    if (!m_refused)
        --running;
}

} // namespace tovra

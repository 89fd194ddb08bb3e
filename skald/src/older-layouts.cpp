/*
 * Keeps a per-thread layout number, 0 by default, that a scope overrides for its lifetime.
 */
#include "skald/older-layouts.hpp"

namespace skald {

namespace {
thread_local unsigned current_layout = 0;
}  // namespace

unsigned olderLayout() { return current_layout; }

internal::OlderLayoutScope::OlderLayoutScope(unsigned layout) : previous_(current_layout) {
  current_layout = layout;
}

// Scopes must end innermost first, or a stale number is put back.
internal::OlderLayoutScope::~OlderLayoutScope() { current_layout = previous_; }

}  // namespace skald

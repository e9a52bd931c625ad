// Per-thread destruction hooks.
#include "vcl/destruction_hook.h"

#include <utility>

namespace vcl {

namespace {
thread_local TDestructionHook* newestHook = nullptr;
}  // namespace

TDestructionHook::TDestructionHook(Callback callback)
    : callback_(std::move(callback)), previous_(newestHook) {
    newestHook = this;
}

TDestructionHook::~TDestructionHook() {
    // Hooks are scoped objects, so they come off in the reverse order they went on.
    newestHook = previous_;
}

void TDestructionHook::Report(const TComponent& component) noexcept {
    if (newestHook != nullptr && newestHook->callback_) newestHook->callback_(component);
}

}  // namespace vcl

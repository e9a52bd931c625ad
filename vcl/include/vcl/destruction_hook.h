#pragma once
// TDestructionHook: watches components being destroyed on the current thread, for tests and
// hosts that check the order and the count of destructions.
//
// While a hook is installed, every component destroyed on this thread is reported once, at the
// very end of ~TComponent: after what it owned was freed and after it left its owner's list.
// By then the object is reduced to its TComponent part, so only its address and Name() mean
// anything. Hooks nest: the newest one hears the reports until it is removed, then the one
// before it again. The callback must not raise (it runs inside a destructor).
#include <functional>

namespace vcl {

class TComponent;

class TDestructionHook {
  public:
    using Callback = std::function<void(const TComponent& component)>;

    explicit TDestructionHook(Callback callback);
    ~TDestructionHook();
    TDestructionHook(const TDestructionHook&) = delete;
    TDestructionHook& operator=(const TDestructionHook&) = delete;

    // Internal: reports a destroyed component to the current thread's newest hook.
    static void Report(const TComponent& component) noexcept;

  private:
    Callback callback_;
    TDestructionHook* previous_;
};

}  // namespace vcl

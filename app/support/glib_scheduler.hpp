// The scheduler of the running application: GLib timeouts on the default main context.
#pragma once

#include "support/scheduler.hpp"

namespace wren::app {

class GlibScheduler : public Scheduler {
 public:
  TimerHandle schedule(Millis delay, Task task) override;
  Millis now() const override;
};

}  // namespace wren::app

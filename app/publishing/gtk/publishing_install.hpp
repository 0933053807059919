// A window's publishing: its model over the window's session, the "Publish" action and the
// publish sheet.
#pragma once

#include <functional>
#include <memory>

#include "document/gtk/window_context.hpp"
#include "publishing/gtk/publish_sheet.hpp"

namespace wren::app {

struct PublishingInstall {
  std::shared_ptr<PublishingModel> model;
  std::unique_ptr<PublishSheet> sheet;
};

// The install and its model are the window's parts; the settings get the Publishing tab, which
// the sheet's "Settings..." opens.
void installPublishing(WindowContext& window);

}  // namespace wren::app

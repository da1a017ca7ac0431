#pragma once
// The native open-file and open-folder dialogs. The dialog runs without a nested main loop; its answer
// is the picked path, the list of picked paths (multiple), or null when cancelled.

#include <gtk/gtk.h>

#include "desktop/dialog_options.hpp"
#include "main/app.hpp"

namespace desktop {

void open_file_dialog(GtkWindow* parent, const DialogOptions& options, launcher::Reply reply);

}  // namespace desktop

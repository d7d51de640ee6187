// The borderless strip in the middle of the screen that shows the status line.
#pragma once

#include <string>

#include <gtk/gtk.h>

namespace launcher {

struct StatusStrip {
    GtkWidget *window = nullptr;
    GtkWidget *label = nullptr;
    std::string painted; // the text the label last drew
};

// Builds the strip, 628 x 32 centred on the screen, not yet shown.
void createStatusStrip(StatusStrip &strip);

// Replaces the status text; showStatus also returns only once the strip has
// painted it.
void setStatusText(StatusStrip &strip, const std::string &text);
void showStatus(StatusStrip &strip, const std::string &text);

void keepStripAbove(StatusStrip &strip);
void hideStrip(StatusStrip &strip);

} // namespace launcher

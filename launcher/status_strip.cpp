/*
 * Builds the strip's window and lets a status change wait until it has been painted. showStatus
 * sets the label and runs the main loop until labelDrawn, which is called after the label's own
 * drawing, has copied the text into strip.painted. The same handler publishes that text as a
 * window property, so the property follows what was painted, not what was requested.
 * createStatusStrip has to come first, because the other functions use the window and label it
 * stores. The StatusStrip must then stay at its address, since the draw handler keeps a pointer to
 * it.
 */
#include "status_strip.h"

#include "launcher_texts.h"

namespace launcher {
namespace {

constexpr int STRIP_WIDTH = 628;
constexpr int STRIP_HEIGHT = 32;
constexpr int LABEL_LEFT = 8;
constexpr int LABEL_TOP = 8;
// How long a status waits for its paint when the strip cannot draw.
constexpr guint PAINT_WAIT_MS = 500;

// Active-caption blue behind a white 15-pixel label.
constexpr char STRIP_CSS[] = "#strip { background-color: #99b4d1; }\n"
                             "#status { font-family: \"MS UI Gothic\"; font-size: 15px; color: #ffffff; }\n";

void publishStatus(GtkWidget *window, const std::string &text) {
    GdkWindow *gdkWindow = gtk_widget_get_window(window);
    // A widget has no GDK window until it is realized, so there is nothing to carry the property
    // yet.
    if (!gdkWindow) return;
    gdk_property_change(gdkWindow, gdk_atom_intern_static_string(STATUS_PROPERTY),
                        gdk_atom_intern_static_string("UTF8_STRING"), 8, GDK_PROP_MODE_REPLACE,
                        reinterpret_cast<const guchar *>(text.data()), int(text.size()));
    gdk_display_flush(gdk_window_get_display(gdkWindow));
}

gboolean labelDrawn(GtkWidget *label, cairo_t *, gpointer data) {
    auto *strip = static_cast<StatusStrip *>(data);
    const char *text = gtk_label_get_text(GTK_LABEL(label));
    // A redraw of the same text, such as after the strip was uncovered, publishes nothing.
    if (strip->painted != text) {
        strip->painted = text;
        publishStatus(strip->window, strip->painted);
    }
    return FALSE;
}

gboolean paintWaitOver(gpointer data) {
    *static_cast<bool *>(data) = true;
    return G_SOURCE_REMOVE;
}

void applyStyle(GtkWidget *window) {
    GtkCssProvider *css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css, STRIP_CSS, -1, nullptr);
    gtk_style_context_add_provider_for_screen(gtk_widget_get_screen(window), GTK_STYLE_PROVIDER(css),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);
}

} // namespace

void createStatusStrip(StatusStrip &strip) {
    strip.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow *window = GTK_WINDOW(strip.window);
    gtk_widget_set_name(strip.window, "strip");
    gtk_window_set_title(window, APP_TITLE);
    gtk_window_set_decorated(window, FALSE);
    // A window that cannot be resized takes the size its content requests, so the layout's size
    // request below sets the strip's size.
    gtk_window_set_resizable(window, FALSE);
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    applyStyle(strip.window);

    // A layout clips a label longer than the strip instead of widening it.
    GtkWidget *layout = gtk_layout_new(nullptr, nullptr);
    gtk_widget_set_size_request(layout, STRIP_WIDTH, STRIP_HEIGHT);
    strip.label = gtk_label_new("Label1");
    gtk_widget_set_name(strip.label, "status");
    gtk_layout_put(GTK_LAYOUT(layout), strip.label, LABEL_LEFT, LABEL_TOP);
    gtk_container_add(GTK_CONTAINER(strip.window), layout);
    g_signal_connect_after(strip.label, "draw", G_CALLBACK(labelDrawn), &strip);
    gtk_widget_show_all(layout);
}

void setStatusText(StatusStrip &strip, const std::string &text) {
    if (text != gtk_label_get_text(GTK_LABEL(strip.label)))
        gtk_label_set_text(GTK_LABEL(strip.label), text.c_str());
}

void showStatus(StatusStrip &strip, const std::string &text) {
    setStatusText(strip, text);
    bool waitOver = false;
    const guint timer = g_timeout_add(PAINT_WAIT_MS, paintWaitOver, &waitOver);
    // Each iteration blocks until something happens; the timer makes sure something does, so a
    // mapped strip that never draws cannot hold the launcher here for good. A strip that is not
    // mapped is not waited for.
    while (strip.painted != text && !waitOver && gtk_widget_get_mapped(strip.window))
        g_main_context_iteration(nullptr, TRUE);
    // Once fired, the timer has removed itself. One still pending must be removed here, because it
    // points to the local waitOver.
    if (!waitOver) g_source_remove(timer);
}

void keepStripAbove(StatusStrip &strip) { gtk_window_set_keep_above(GTK_WINDOW(strip.window), TRUE); }

void hideStrip(StatusStrip &strip) { gtk_widget_hide(strip.window); }

} // namespace launcher

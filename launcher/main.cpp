// launcher [name]: starts the spreadsheet application and opens the workbook
// name.xlsm (or name.xls) from the user's Documents folder, or one picked in
// a file dialog, showing its progress in a small strip kept on top.

#include <optional>
#include <string>

#include <gtk/gtk.h>

#include "launcher_texts.h"
#include "spreadsheet.h"
#include "status_strip.h"
#include "workbook.h"

namespace launcher {
namespace {

struct Launcher {
    std::string name; // the first argument, a workbook name without extension
    StatusStrip strip;
    Spreadsheet spreadsheet;
    int exitCode = 0;
    bool started = false;
};

// File names are bytes; the strip shows them as UTF-8.
std::string displayText(const std::string &name) {
    gchar *text = g_filename_display_name(name.c_str());
    std::string result = text;
    g_free(text);
    return result;
}

std::string documentsFolder() {
    const char *folder = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
    std::string path = folder ? folder : "";
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

void publishMessage(GtkWidget *dialog, const std::string &text) {
    GdkWindow *window = gtk_widget_get_window(dialog);
    if (!window) return;
    gdk_property_change(window, gdk_atom_intern_static_string(MESSAGE_PROPERTY),
                        gdk_atom_intern_static_string("UTF8_STRING"), 8, GDK_PROP_MODE_REPLACE,
                        reinterpret_cast<const guchar *>(text.data()), int(text.size()));
}

// A message box with a headline and what happened; the launcher then ends
// with status 1.
void showFailure(Launcher &l, const char *headline, const std::string &detail) {
    GtkWidget *dialog = gtk_message_dialog_new(GTK_WINDOW(l.strip.window), GTK_DIALOG_MODAL, GTK_MESSAGE_OTHER,
                                               GTK_BUTTONS_OK, "%s", headline);
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", detail.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), APP_TITLE);
    gtk_widget_realize(dialog);
    publishMessage(dialog, std::string(headline) + "\n" + detail);
    g_printerr("launcher: %s: %s\n", headline, detail.c_str());
    gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    l.exitCode = 1;
}

std::string formatted(const char *format, const std::string &value) {
    gchar *text = g_strdup_printf(format, value.c_str());
    std::string result = text;
    g_free(text);
    return result;
}

// The picked file's path, or nothing when the dialog was cancelled. The
// application may come up while the dialog is open, so the dialog stays in
// front of it.
std::optional<std::string> pickWorkbook(const std::string &folder) {
    GtkWidget *dialog = gtk_file_chooser_dialog_new(APP_TITLE, nullptr, GTK_FILE_CHOOSER_ACTION_OPEN,
                                                    g_dgettext("gtk30", "_Cancel"), GTK_RESPONSE_CANCEL,
                                                    g_dgettext("gtk30", "_Open"), GTK_RESPONSE_ACCEPT, nullptr);
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    GtkFileChooser *files = GTK_FILE_CHOOSER(dialog);
    if (!folder.empty()) gtk_file_chooser_set_current_folder(files, folder.c_str());
    GtkFileFilter *filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, FILTER_NAME);
    for (const char *pattern : FILTER_PATTERNS) gtk_file_filter_add_pattern(filter, pattern);
    gtk_file_chooser_add_filter(files, filter);

    std::optional<std::string> picked;
    if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
        if (gchar *path = gtk_file_chooser_get_filename(files)) {
            picked = path;
            g_free(path);
        }
    }
    gtk_widget_destroy(dialog);
    return picked;
}

void openOrFail(Launcher &l, const std::string &path) {
    if (!openWorkbook(l.spreadsheet, path)) showFailure(l, NOT_OPENED_TEXT, displayText(path));
}

void startFailed(Launcher &l) {
    const char *detail = l.spreadsheet.application.notFound ? NOT_FOUND_DETAIL : NOT_STARTED_DETAIL;
    showFailure(l, FAILURE_TEXT, formatted(detail, SPREADSHEET_COMMAND));
}

std::string startingStatus(const Launcher &l) { return displayText(l.name) + STATUS_STARTING; }

void launch(Launcher &l) {
    showStatus(l.strip, startingStatus(l));
    // A name that leaves the Documents folder is refused before anything starts.
    if (!isBareWorkbookName(l.name))
        return showFailure(l, REFUSED_NAME_TEXT, formatted(REFUSED_NAME_DETAIL, displayText(l.name)));
    const std::string folder = documentsFolder();

    if (!startSpreadsheet(l.spreadsheet)) return startFailed(l);
    showStatus(l.strip, STATUS_APP_CREATED);
    keepStripAbove(l.strip);

    if (const std::optional<std::string> path = findWorkbook(folder, l.name)) {
        showStatus(l.strip, displayText(*path) + STATUS_OPENING);
        return openOrFail(l, *path);
    }
    showStatus(l.strip, STATUS_PICKING);
    hideStrip(l.strip);
    if (const std::optional<std::string> path = pickWorkbook(folder)) openOrFail(l, *path);
}

gboolean runLauncher(gpointer data) {
    auto *l = static_cast<Launcher *>(data);
    launch(*l);
    gtk_main_quit();
    return G_SOURCE_REMOVE;
}

// The work starts once, when the strip is first on screen.
gboolean stripMapped(GtkWidget *, GdkEvent *, gpointer data) {
    auto *l = static_cast<Launcher *>(data);
    if (!l->started) {
        l->started = true;
        g_idle_add(runLauncher, l);
    }
    return FALSE;
}

} // namespace
} // namespace launcher

int main(int argc, char **argv) {
    using namespace launcher;
    // The first argument is the workbook's name as given: GTK's own options
    // are not taken from the command line.
    g_set_prgname("launcher");
    if (!gtk_init_check(nullptr, nullptr)) {
        g_printerr("launcher: cannot open the display\n");
        return 1;
    }
    g_set_application_name(APP_TITLE);

    static Launcher l;
    if (argc > 1) l.name = argv[1];
    createStatusStrip(l.strip);
    // The strip is never seen without a status.
    setStatusText(l.strip, startingStatus(l));
    g_signal_connect(l.strip.window, "map-event", G_CALLBACK(stripMapped), &l);
    gtk_widget_show(l.strip.window);
    gtk_main();
    return l.exitCode;
}

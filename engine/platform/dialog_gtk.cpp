// The GTK 3 print dialog (GtkPrintUnixDialog), reached through dlopen so the
// engine links no GTK: the library is looked up the first time a dialog is
// shown and stays loaded. The dialog lists the print server's queues itself
// (GTK's CUPS backend reads the same CUPS_SERVER); its "Print to File"
// printer stands for the virtual printer. GTK is driven from the calling
// thread, the one thread the engine is used from.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>

#include <cups/cups.h>
#include <cups/pwg.h>

#include "platform/dialog_provider.h"
#include "platform/spool_internal.h"
#include "platform/win_dialogs.h"
#include "platform/win_gdi.h"
#include "platform/win_spool.h"

namespace win::dialogs {

namespace {

// The few GTK and GLib values used, as the libraries define them.
constexpr int GTK_RESPONSE_OK = -5;
// These have to equal the values in GTK's headers, since the numbers go straight into functions
// found at run time and no compiler check ties the two together.
constexpr int GTK_UNIT_MM = 3;
constexpr int GTK_PRINT_PAGES_ALL = 0;
constexpr int GTK_PRINT_PAGES_RANGES = 2;
constexpr int GTK_PAGE_ORIENTATION_PORTRAIT = 0;
constexpr int GTK_PAGE_ORIENTATION_LANDSCAPE = 1;
constexpr int GTK_PAGE_ORIENTATION_REVERSE_LANDSCAPE = 3;
constexpr int GTK_PRINT_DUPLEX_SIMPLEX = 0;
constexpr int GTK_PRINT_DUPLEX_HORIZONTAL = 1;
constexpr int GTK_PRINT_DUPLEX_VERTICAL = 2;
// Capabilities are bit flags and may be combined: copies and collate together are 2 | 4 = 6.
constexpr int GTK_PRINT_CAPABILITY_COPIES = 1 << 1;
constexpr int GTK_PRINT_CAPABILITY_COLLATE = 1 << 2;

// Has the layout of GtkPageRange, because GTK reads and returns arrays of it by pointer. The two
// ints must keep their order and size.
struct PageRange {
    int start; // 0-based, inclusive
    int end;
};

using Object = void *;

// The GTK and GLib functions the dialog needs, filled in by bindAll. Objects are plain void
// pointers here, so the compiler cannot tell a dialog from a settings object, and each signature
// must match the library's own.
struct Gtk {
    int (*init_check)(int *, char ***);
    Object (*print_unix_dialog_new)(const char *, Object);
    void (*print_unix_dialog_set_settings)(Object, Object);
    Object (*print_unix_dialog_get_settings)(Object);
    Object (*print_unix_dialog_get_selected_printer)(Object);
    Object (*print_unix_dialog_get_page_setup)(Object);
    void (*print_unix_dialog_set_page_setup)(Object, Object);
    void (*print_unix_dialog_set_manual_capabilities)(Object, int);
    void (*print_unix_dialog_set_embed_page_setup)(Object, int);
    int (*dialog_run)(Object);
    void (*widget_destroy)(Object);
    int (*events_pending)();
    int (*main_iteration_do)(int);
    Object (*print_settings_new)();
    void (*print_settings_set_printer)(Object, const char *);
    void (*print_settings_set_n_copies)(Object, int);
    int (*print_settings_get_n_copies)(Object);
    void (*print_settings_set_collate)(Object, int);
    int (*print_settings_get_collate)(Object);
    void (*print_settings_set_print_pages)(Object, int);
    int (*print_settings_get_print_pages)(Object);
    void (*print_settings_set_page_ranges)(Object, PageRange *, int);
    PageRange *(*print_settings_get_page_ranges)(Object, int *);
    void (*print_settings_set_duplex)(Object, int);
    int (*print_settings_get_duplex)(Object);
    Object (*page_setup_new)();
    void (*page_setup_set_orientation)(Object, int);
    int (*page_setup_get_orientation)(Object);
    void (*page_setup_set_paper_size)(Object, Object);
    Object (*page_setup_get_paper_size)(Object);
    Object (*paper_size_new)(const char *);
    Object (*paper_size_new_custom)(const char *, const char *, double, double, int);
    void (*paper_size_free)(Object);
    double (*paper_size_get_width)(Object, int);
    double (*paper_size_get_height)(Object, int);
    const char *(*printer_get_name)(Object);
    int (*printer_is_virtual)(Object);
    void (*object_unref)(Object);
    void (*free)(void *);
    void (*container_forall)(Object, void (*)(Object, void *), void *);
    unsigned long (*container_get_type)();
    int (*type_check_instance_is_a)(Object, unsigned long);
    const char *(*buildable_get_name)(Object);
    void (*widget_hide)(Object);
    void (*widget_set_no_show_all)(Object, int);
};

// F is deduced from the member that receives the address, so the signature declared in Gtk is the
// one the call will use.
template <class F> bool bind(void *library, const char *name, F *fn) {
    *fn = reinterpret_cast<F>(dlsym(library, name));
    return *fn != nullptr;
}

// The chain stops at the first name the library lacks, so one missing function makes the whole
// result false. A function added to Gtk needs its line here too, or its pointer stays null.
bool bindAll(void *l, Gtk &g) {
    return bind(l, "gtk_init_check", &g.init_check) &&
           bind(l, "gtk_print_unix_dialog_new", &g.print_unix_dialog_new) &&
           bind(l, "gtk_print_unix_dialog_set_settings", &g.print_unix_dialog_set_settings) &&
           bind(l, "gtk_print_unix_dialog_get_settings", &g.print_unix_dialog_get_settings) &&
           bind(l, "gtk_print_unix_dialog_get_selected_printer", &g.print_unix_dialog_get_selected_printer) &&
           bind(l, "gtk_print_unix_dialog_get_page_setup", &g.print_unix_dialog_get_page_setup) &&
           bind(l, "gtk_print_unix_dialog_set_page_setup", &g.print_unix_dialog_set_page_setup) &&
           bind(l, "gtk_print_unix_dialog_set_manual_capabilities",
                &g.print_unix_dialog_set_manual_capabilities) &&
           bind(l, "gtk_print_unix_dialog_set_embed_page_setup", &g.print_unix_dialog_set_embed_page_setup) &&
           bind(l, "gtk_dialog_run", &g.dialog_run) && bind(l, "gtk_widget_destroy", &g.widget_destroy) &&
           bind(l, "gtk_events_pending", &g.events_pending) &&
           bind(l, "gtk_main_iteration_do", &g.main_iteration_do) &&
           bind(l, "gtk_print_settings_new", &g.print_settings_new) &&
           bind(l, "gtk_print_settings_set_printer", &g.print_settings_set_printer) &&
           bind(l, "gtk_print_settings_set_n_copies", &g.print_settings_set_n_copies) &&
           bind(l, "gtk_print_settings_get_n_copies", &g.print_settings_get_n_copies) &&
           bind(l, "gtk_print_settings_set_collate", &g.print_settings_set_collate) &&
           bind(l, "gtk_print_settings_get_collate", &g.print_settings_get_collate) &&
           bind(l, "gtk_print_settings_set_print_pages", &g.print_settings_set_print_pages) &&
           bind(l, "gtk_print_settings_get_print_pages", &g.print_settings_get_print_pages) &&
           bind(l, "gtk_print_settings_set_page_ranges", &g.print_settings_set_page_ranges) &&
           bind(l, "gtk_print_settings_get_page_ranges", &g.print_settings_get_page_ranges) &&
           bind(l, "gtk_print_settings_set_duplex", &g.print_settings_set_duplex) &&
           bind(l, "gtk_print_settings_get_duplex", &g.print_settings_get_duplex) &&
           bind(l, "gtk_page_setup_new", &g.page_setup_new) &&
           bind(l, "gtk_page_setup_set_orientation", &g.page_setup_set_orientation) &&
           bind(l, "gtk_page_setup_get_orientation", &g.page_setup_get_orientation) &&
           bind(l, "gtk_page_setup_set_paper_size", &g.page_setup_set_paper_size) &&
           bind(l, "gtk_page_setup_get_paper_size", &g.page_setup_get_paper_size) &&
           bind(l, "gtk_paper_size_new", &g.paper_size_new) &&
           bind(l, "gtk_paper_size_new_custom", &g.paper_size_new_custom) &&
           bind(l, "gtk_paper_size_free", &g.paper_size_free) &&
           bind(l, "gtk_paper_size_get_width", &g.paper_size_get_width) &&
           bind(l, "gtk_paper_size_get_height", &g.paper_size_get_height) &&
           bind(l, "gtk_printer_get_name", &g.printer_get_name) &&
           bind(l, "gtk_printer_is_virtual", &g.printer_is_virtual) &&
           bind(l, "g_object_unref", &g.object_unref) && bind(l, "g_free", &g.free) &&
           bind(l, "gtk_container_forall", &g.container_forall) &&
           bind(l, "gtk_container_get_type", &g.container_get_type) &&
           bind(l, "g_type_check_instance_is_a", &g.type_check_instance_is_a) &&
           bind(l, "gtk_buildable_get_name", &g.buildable_get_name) &&
           bind(l, "gtk_widget_hide", &g.widget_hide) &&
           bind(l, "gtk_widget_set_no_show_all", &g.widget_set_no_show_all);
}

// GTK, loaded and started on the display; null when either fails. A
// display that could not be opened is tried again next time.
const Gtk *gtk() {
    // Shared by all calls for the life of the process. Nothing locks them, which relies on the
    // single calling thread.
    static Gtk g{};
    static void *library = nullptr;
    static bool started = false;
    if (started) return &g;
    if (!library) {
        // RTLD_LOCAL keeps GTK's symbols out of the lookups of libraries loaded later; they are
        // reached only through this handle.
        library = dlopen("libgtk-3.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!library) return nullptr;
        if (!bindAll(library, g)) {
            // The library stays loaded: GTK cannot be unloaded safely.
            return nullptr;
        }
    }
    // gtk_init_check reports a display that cannot be opened, where gtk_init would end the
    // process.
    if (!g.init_check(nullptr, nullptr)) return nullptr;
    started = true;
    return &g;
}

// Owns one GObject reference.
struct Ref {
    const Gtk &g;
    Object object;
    Ref(const Gtk &gtk, Object o) : g(gtk), object(o) {}
    ~Ref() {
        if (object) g.object_unref(object);
    }
    // A copy would release the same reference a second time, so copying is ruled out.
    Ref(const Ref &) = delete;
    Ref &operator=(const Ref &) = delete;
};

// Rounds to the nearest tenth: a width that arrives as 209.99999 mm gives 2100, where truncation
// would give 2099.
int tenthsMm(double mm) { return static_cast<int>(std::lround(mm * 10)); }

// Returns a new reference that the caller must release; runGtkPrintDialog hands it to a Ref.
Object initialSettings(const Gtk &g, const PrintChoice &c) {
    Object s = g.print_settings_new();
    // The virtual printer is GTK's own file printer: left to the dialog.
    if (!c.printer.empty() && !spool::isVirtualPrinter(c.printer))
        g.print_settings_set_printer(s, c.printer.c_str());
    g.print_settings_set_n_copies(s, c.copies > 0 ? c.copies : 1);
    g.print_settings_set_collate(s, c.collate ? 1 : 0);
    // A range that starts below page 1 or ends before it starts is not passed on, and the dialog
    // then opens on all pages.
    if (c.pageRange && c.fromPage > 0 && c.toPage >= c.fromPage) {
        // GTK counts pages from 0, so pages 2 to 5 become 1 to 4.
        PageRange r{c.fromPage - 1, c.toPage - 1};
        g.print_settings_set_print_pages(s, GTK_PRINT_PAGES_RANGES);
        g.print_settings_set_page_ranges(s, &r, 1);
    } else {
        g.print_settings_set_print_pages(s, GTK_PRINT_PAGES_ALL);
    }
    // A duplex of 0, meaning not said, matches no branch and leaves the setting out altogether.
    if (c.duplex == DMDUP_VERTICAL) g.print_settings_set_duplex(s, GTK_PRINT_DUPLEX_VERTICAL);
    else if (c.duplex == DMDUP_HORIZONTAL) g.print_settings_set_duplex(s, GTK_PRINT_DUPLEX_HORIZONTAL);
    else if (c.duplex == DMDUP_SIMPLEX) g.print_settings_set_duplex(s, GTK_PRINT_DUPLEX_SIMPLEX);
    return s;
}

// Like initialSettings, returns a new reference for the caller to release.
Object initialPageSetup(const Gtk &g, const PrintChoice &c) {
    Object setup = g.page_setup_new();
    g.page_setup_set_orientation(setup, c.orientation == DMORIENT_LANDSCAPE ? GTK_PAGE_ORIENTATION_LANDSCAPE
                                                                            : GTK_PAGE_ORIENTATION_PORTRAIT);
    // Both sizes must be known, else the setup keeps GTK's default paper. They are in 0.1 mm,
    // while the PWG lookup takes 0.01 mm and the custom size whole millimetres: A4 is 2100 by 2970
    // here, 21000 by 29700 for the lookup and 210.0 by 297.0 for GTK.
    if (c.paperWidth > 0 && c.paperLength > 0) {
        // A standard paper by its PWG name, any other as a custom size.
        const pwg_media_t *m = pwgMediaForSize(c.paperWidth * 10, c.paperLength * 10);
        Object paper = m && m->pwg ? g.paper_size_new(m->pwg) : nullptr;
        if (!paper)
            paper = g.paper_size_new_custom("custom", "Custom", c.paperWidth / 10.0, c.paperLength / 10.0,
                                            GTK_UNIT_MM);
        if (paper) {
            g.page_setup_set_paper_size(setup, paper);
            // The page setup keeps its own copy of the paper size, so this one is still ours to
            // free.
            g.paper_size_free(paper);
        }
    }
    return setup;
}

// Without a page range only the flag is cleared; fromPage and toPage keep what readChoice copied
// from the request.
void readPages(const Gtk &g, Object settings, PrintChoice *c) {
    c->pageRange = false;
    if (g.print_settings_get_print_pages(settings) != GTK_PRINT_PAGES_RANGES) return;
    int n = 0;
    PageRange *ranges = g.print_settings_get_page_ranges(settings, &n);
    if (ranges && n > 0) {
        // One range: from the first page named to the last.
        int from = ranges[0].start, to = ranges[0].end;
        // PrintChoice holds a single range, so gaps are filled in: "2-3, 7-9" arrives as 1 to 2
        // and 6 to 8, and leaves as pages 2 to 9.
        for (int i = 1; i < n; ++i) {
            if (ranges[i].start < from) from = ranges[i].start;
            if (ranges[i].end > to) to = ranges[i].end;
        }
        c->pageRange = true;
        c->fromPage = from + 1;
        c->toPage = to + 1;
    }
    // GTK allocates the array for the caller. g_free accepts null, so no test is needed when there
    // were no ranges.
    g.free(ranges);
}

// Starts from the request's own values, so whatever the dialog cannot supply stays as it was. The
// dialog must still exist, because its widgets hold the answers.
void readChoice(const Gtk &g, Object dialog, const PrintDialogRequest &request, PrintChoice *c) {
    *c = request.initial;
    if (!request.keepPrinter) {
        // The printer still belongs to the dialog, so it is not wrapped in a Ref. With none
        // selected, the initial name stays.
        if (Object printer = g.print_unix_dialog_get_selected_printer(dialog)) {
            // The name GTK shows for its file printer is not one the spooler knows, so the
            // engine's own name replaces it.
            if (g.printer_is_virtual(printer)) c->printer = VIRTUAL_PRINTER_NAME;
            else if (const char *name = g.printer_get_name(printer)) c->printer = name;
        }
    }
    // Unlike the printer and the page setup, the settings come back as a new reference, which Ref
    // releases.
    Ref settings(g, g.print_unix_dialog_get_settings(dialog));
    if (settings.object) {
        c->copies = g.print_settings_get_n_copies(settings.object);
        if (c->copies < 1) c->copies = 1;
        c->collate = g.print_settings_get_collate(settings.object) != 0;
        readPages(g, settings.object, c);
        switch (g.print_settings_get_duplex(settings.object)) {
        case GTK_PRINT_DUPLEX_VERTICAL: c->duplex = DMDUP_VERTICAL; break;
        case GTK_PRINT_DUPLEX_HORIZONTAL: c->duplex = DMDUP_HORIZONTAL; break;
        // Also covers a setting that was never made, so a duplex of 0 in the request comes back as
        // DMDUP_SIMPLEX unless the user chose otherwise.
        default: c->duplex = DMDUP_SIMPLEX; break;
        }
    }
    if (Object setup = g.print_unix_dialog_get_page_setup(dialog)) {
        const int o = g.page_setup_get_orientation(setup);
        // DMORIENT_* has no reversed values: reverse landscape folds into landscape, and reverse
        // portrait falls through to portrait.
        c->orientation = o == GTK_PAGE_ORIENTATION_LANDSCAPE || o == GTK_PAGE_ORIENTATION_REVERSE_LANDSCAPE
                             ? DMORIENT_LANDSCAPE
                             : DMORIENT_PORTRAIT;
        if (Object paper = g.page_setup_get_paper_size(setup)) {
            // These are the sizes of the paper itself, not swapped for landscape, which matches
            // the portrait sizes PrintChoice holds.
            c->paperWidth = tenthsMm(g.paper_size_get_width(paper, GTK_UNIT_MM));
            c->paperLength = tenthsMm(g.paper_size_get_height(paper, GTK_UNIT_MM));
        }
    }
}

// The dialog's "Pages:" choice and its entry, by the names the dialog's
// own description gives them; GTK has no call that takes them away.
constexpr const char *PAGE_RANGE_WIDGETS[] = {"page_range_radio", "page_range_entry"};

// Has the signature of a GTK container callback, so it can pass itself on to each child and walk
// the whole widget tree. `data` carries the function table, since a plain function pointer can
// capture nothing.
void hidePageRangeIn(Object widget, void *data) {
    const Gtk &g = *static_cast<const Gtk *>(data);
    if (const char *name = g.buildable_get_name(widget)) {
        for (const char *wanted : PAGE_RANGE_WIDGETS) {
            if (std::strcmp(name, wanted) == 0) {
                // Set before hiding, so that a later gtk_widget_show_all on a parent does not
                // bring the widget back.
                g.widget_set_no_show_all(widget, 1);
                g.widget_hide(widget);
            }
        }
    }
    // Only containers have children to visit, so the type is checked first. gtk_container_forall
    // also reaches internal children, which gtk_container_foreach would pass over.
    if (g.type_check_instance_is_a(widget, g.container_get_type()))
        g.container_forall(widget, hidePageRangeIn, const_cast<Gtk *>(&g));
}

// The const_cast only fits the table to the callback's void pointer; hidePageRangeIn reads it as
// const again.
void hidePageRange(const Gtk &g, Object dialog) { hidePageRangeIn(dialog, const_cast<Gtk *>(&g)); }

} // namespace

// Looks at the environment only and opens nothing, so the display may still turn out to be
// unreachable in gtk(). A variable set to an empty string counts as unset.
bool displayAvailable() {
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char *v = std::getenv(name); v && v[0]) return true;
    return false;
}

// `choice` is written only when the user presses OK, and `error` only when the outcome is Failed;
// otherwise both keep the caller's values.
DialogOutcome runGtkPrintDialog(const PrintDialogRequest &request, PrintChoice *choice, DWORD *error) {
    const Gtk *loaded = gtk();
    if (!loaded) {
        *error = CDERR_INITIALIZATION;
        return DialogOutcome::Failed;
    }
    const Gtk &g = *loaded;
    Object dialog = g.print_unix_dialog_new(request.title, nullptr);
    if (!dialog) {
        *error = CDERR_INITIALIZATION;
        return DialogOutcome::Failed;
    }
    {
        // The dialog takes its own references to the settings and the page setup, so both Refs can
        // let go at the end of this block while the dialog goes on using them.
        Ref settings(g, initialSettings(g, request.initial));
        g.print_unix_dialog_set_settings(dialog, settings.object);
        Ref setup(g, initialPageSetup(g, request.initial));
        g.print_unix_dialog_set_page_setup(dialog, setup.object);
    }
    // Declares that the application makes copies and collates by itself, so the dialog offers both
    // controls even for a printer that can do neither.
    g.print_unix_dialog_set_manual_capabilities(dialog,
                                                GTK_PRINT_CAPABILITY_COPIES | GTK_PRINT_CAPABILITY_COLLATE);
    // Puts paper size and orientation into the dialog itself, which lets the user change what
    // readChoice later reads from the page setup.
    g.print_unix_dialog_set_embed_page_setup(dialog, 1);
    // The dialog's child widgets exist once it is constructed, so they can be hidden before it is
    // first shown.
    if (!request.offerPageRange) hidePageRange(g, dialog);
    // Runs a nested main loop and returns only when the dialog is answered or closed.
    const int response = g.dialog_run(dialog);
    // Has to come before the destroy call, after which the dialog can no longer be asked.
    if (response == GTK_RESPONSE_OK) readChoice(g, dialog, request, choice);
    g.widget_destroy(dialog);
    // The window goes away before the caller goes on.
    while (g.events_pending()) g.main_iteration_do(0);
    // Every other response, closing the window included, counts as Cancelled.
    return response == GTK_RESPONSE_OK ? DialogOutcome::Ok : DialogOutcome::Cancelled;
}

} // namespace win::dialogs

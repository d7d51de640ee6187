#include "spreadsheet.h"

#include <unistd.h>

#include <vector>

#include <gtk/gtk.h>

#include "launcher_texts.h"

namespace launcher {
namespace {

// Its own session, so closing the terminal the launcher ran in leaves it open.
void detachFromSession(gpointer) { setsid(); }

void childEnded(GPid pid, gint status, gpointer data) {
    auto *child = static_cast<ChildProcess *>(data);
    child->running = false;
    child->failed = !g_spawn_check_wait_status(status, nullptr);
    g_spawn_close_pid(pid);
}

bool spawnApplication(std::vector<std::string> args, ChildProcess &child) {
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const GSpawnFlags flags =
        GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDIN_FROM_DEV_NULL);
    GError *error = nullptr;
    child.notFound = false;
    if (!g_spawn_async(nullptr, argv.data(), nullptr, flags, detachFromSession, nullptr, &child.pid, &error)) {
        g_printerr("%s: %s\n", SPREADSHEET_COMMAND, error->message);
        child.notFound = g_error_matches(error, G_SPAWN_ERROR, G_SPAWN_ERROR_NOENT);
        g_error_free(error);
        return false;
    }
    child.running = true;
    child.failed = false;
    g_child_watch_add(child.pid, childEnded, &child);
    return true;
}

} // namespace

bool startSpreadsheet(Spreadsheet &app) { return spawnApplication({SPREADSHEET_COMMAND}, app.application); }

bool openWorkbook(Spreadsheet &app, const std::string &path) {
    if (!spawnApplication({SPREADSHEET_COMMAND, path}, app.opener)) return false;
    // When the application was already running elsewhere it has handed over
    // and ended long before; then only the opener tells when we are done.
    const bool applicationRan = app.application.running;
    while (app.opener.running && (!applicationRan || app.application.running))
        g_main_context_iteration(nullptr, TRUE);
    if (!app.opener.running) return !app.opener.failed;
    return !app.application.failed;
}

} // namespace launcher

// tavro-pane-snapshot: shows the panel's tab for a PPD on a private local
// queue, applies choices as the user would make them, and writes a picture
// of the window. For the README's screenshots and for looking at the tab.
//
//   tavro-pane-snapshot --ppd FILE --out FILE.png [-o KEY=VALUE]... [--rtl]
//                       [--popup KEY]   (opens KEY's menu and waits: the
//                                        caller takes the picture of the screen)
//                       [--chooser FILE.png]   (presses Customize Quick Access
//                                               and pictures the chooser)
#include <gtk/gtk.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "GtkPanelView.h"
#include "platform/LocalQueues.h"
#include "platform/Log.h"
#include "platform/PrintingSystem.h"
#include "platform/SystemSettings.h"
#include "serverlink/LocalQueueLink.h"
#include "shell/HeadlessHost.h"
#include "shell/TavroFeaturesPDE.h"

namespace {

void Spin() {
  // Runs pending events without blocking, stopping when none are left or after 1000 of them.
  for (int i = 0; i < 1000 && g_main_context_iteration(nullptr, FALSE); ++i) {
  }
}

int Usage() {
  std::fprintf(stderr,
               "usage: tavro-pane-snapshot --ppd FILE --out FILE.png [-o KEY=VALUE]... [--rtl] "
               "[--popup KEY] [--chooser FILE.png]\n");
  // Exit status 2 marks a usage error, apart from the runtime failures that return 1.
  return 2;
}

bool SaveWindow(GtkWidget* window, const char* path) {
  const int width = gtk_widget_get_width(window);
  const int height = gtk_widget_get_height(window);
  // A window that has not been laid out yet has zero size, and nothing is written.
  if (width <= 0 || height <= 0) return false;
  GdkPaintable* paintable = gtk_widget_paintable_new(window);
  GtkSnapshot* snapshot = gtk_snapshot_new();
  // Records the window's current drawing into render nodes at its own size.
  gdk_paintable_snapshot(paintable, snapshot, width, height);
  GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
  bool saved = false;
  if (node) {
    GskRenderer* renderer = gtk_native_get_renderer(GTK_NATIVE(window));
    graphene_rect_t area =
        GRAPHENE_RECT_INIT(0, 0, static_cast<float>(width), static_cast<float>(height));
    // Renders with the window's own renderer, so the picture matches what the screen shows.
    GdkTexture* texture = gsk_renderer_render_texture(renderer, node, &area);
    saved = gdk_texture_save_to_png(texture, path);
    g_object_unref(texture);
    gsk_render_node_unref(node);
  }
  g_object_unref(paintable);
  return saved;
}

}  // namespace

int main(int argc, char** argv) {
  std::string ppd, out, popup, chooser;
  std::vector<std::pair<std::string, std::string>> choices;
  bool rtl = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--ppd" && i + 1 < argc) {
      ppd = argv[++i];
    } else if (arg == "--out" && i + 1 < argc) {
      out = argv[++i];
    } else if (arg == "--popup" && i + 1 < argc) {
      popup = argv[++i];
    } else if (arg == "--chooser" && i + 1 < argc) {
      chooser = argv[++i];
    } else if (arg == "-o" && i + 1 < argc) {
      const std::string choice = argv[++i];
      const size_t eq = choice.find('=');
      if (eq == std::string::npos) return Usage();
      // The split is at the first '=': "Duplex=A=B" gives key "Duplex" and value "A=B".
      choices.emplace_back(choice.substr(0, eq), choice.substr(eq + 1));
    } else if (arg == "--rtl") {
      rtl = true;
    } else {
      return Usage();
    }
  }
  // A PPD is required, plus at least one of the three outputs.
  if (ppd.empty() || (out.empty() && popup.empty() && chooser.empty())) return Usage();
  if (!gtk_init_check()) {
    std::fprintf(stderr, "tavro-pane-snapshot: no display\n");
    return 1;
  }
  // Set before any widget exists, so the whole tab is built right-to-left.
  if (rtl) gtk_widget_set_default_direction(GTK_TEXT_DIR_RTL);
  // A display without a compositor paints a menu's shadow black: the
  // pictures show menus without one.
  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(
      css, "popover, popover > contents { box-shadow: none; margin: 0; border-radius: 0; }", -1);
  gtk_style_context_add_provider_for_display(gdk_display_get_default(), GTK_STYLE_PROVIDER(css),
                                             GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // Logging is explicitly unpaused while the tool runs.
  SetLogPause(false);

  // A private root with one local queue of the PPD.
  char pattern[] = "/tmp/tavro-pane-snapshot-XXXXXX";
  // mkdtemp replaces the XXXXXX with a unique name and creates the directory.
  const char* made = mkdtemp(pattern);
  if (!made) return 1;
  const std::string dir = made;
  std::filesystem::create_directories(dir + "/root/Library/Caches/QZV");
  int status = 1;
  {
    // These scoped objects are undone at the end of the block, before the directory is removed.
    ScopedTavroRoot root(dir + "/root");
    ScopedPrintingBackend backend(PMBackend::Local);
    InstallLocalQueueCommands();
    LocalQueueSetup setup;
    // A print job on this queue would be written to a file inside the temporary directory.
    setup.deviceURI = "file://" + dir + "/out.ps";
    setup.makeAndModel = "Tavro C750 PostScript Controller";
    PMPrinterRef printer;
    if (LocalQueueCreate("TavroC750", ppd, setup) != noErr ||
        PMPrinterCreateFromPrinterID("TavroC750", &printer) != noErr) {
      std::fprintf(stderr, "tavro-pane-snapshot: no queue for %s\n", ppd.c_str());
    } else {
      HeadlessHost host(printer);
      auto view = std::make_unique<GtkPanelView>();
      GtkPanelView* pane = view.get();
      // The view's ownership passes to the panel; pane stays usable until the panel is released.
      TavroFeaturesPDE* panel = TavroFeaturesPDE::initWithCallback(&host, std::move(view));
      if (!panel) {
        std::fprintf(stderr, "tavro-pane-snapshot: no panel for %s\n", ppd.c_str());
      } else {
        for (const auto& [key, value] : choices) {
          std::string why;
          // A choice that is not applied is reported, but the picture is still taken.
          if (panel->ChooseFeature(key, value, &why) != TavroPDEChoiceResult::kApplied) {
            std::fprintf(stderr, "tavro-pane-snapshot: %s=%s: %s\n", key.c_str(), value.c_str(),
                         why.c_str());
          }
        }
        GtkWidget* window = gtk_window_new();
        gtk_window_set_title(GTK_WINDOW(window), "Tavro Features");
        gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
        gtk_window_set_default_size(GTK_WINDOW(window), 580, 460);
        gtk_window_set_child(GTK_WINDOW(window), static_cast<GtkWidget*>(panel->NativeView()));
        // Redraws so that the applied choices show.
        pane->drawControlsInTree();
        gtk_window_present(GTK_WINDOW(window));
        // Thirty rounds of spinning and 20 ms sleeps, about 600 ms in all, let the window map, lay
        // out and paint.
        for (int i = 0; i < 30; ++i) {
          Spin();
          g_usleep(20000);
        }
        status = 0;
        if (!out.empty() && !SaveWindow(window, out.c_str())) {
          std::fprintf(stderr, "tavro-pane-snapshot: could not write %s\n", out.c_str());
          status = 1;
        }
        if (!chooser.empty()) {
          // The emitted click goes through the same handler as a user's press, which opens the
          // chooser.
          g_signal_emit_by_name(pane->Button(PanelButton::kCustomizeQuickAccess), "clicked");
          GtkWindow* dialog = pane->ChooserWindow();
          // Without a chooser window the wait is skipped and the failure is reported below.
          for (int i = 0; dialog && i < 30; ++i) {
            Spin();
            g_usleep(20000);
          }
          if (!dialog || !SaveWindow(GTK_WIDGET(dialog), chooser.c_str())) {
            std::fprintf(stderr, "tavro-pane-snapshot: could not write %s\n", chooser.c_str());
            status = 1;
          }
        }
        if (!popup.empty()) {
          GtkWidget* menu = nullptr;
          for (const PaneWidget& w : pane->Controller()->Layout().widgets) {
            // Matches the keyword bare or with a leading "*"; when several entries match, the last
            // one wins.
            if (w.keyword == popup || w.keyword == "*" + popup) menu = pane->ControlForTag(w.tag);
          }
          if (menu && GTK_IS_DROP_DOWN(menu)) {
            // Activating the drop-down opens its menu.
            g_signal_emit_by_name(menu, "activate");
            // Tells the caller, flushed at once, that the menu is open and can be pictured.
            std::printf("ready\n");
            std::fflush(stdout);
            // The caller takes its picture meanwhile.
            for (int i = 0; i < 200; ++i) {
              Spin();
              g_usleep(20000);
            }
          } else {
            std::fprintf(stderr, "tavro-pane-snapshot: no menu %s\n", popup.c_str());
            status = 1;
          }
        }
        gtk_window_destroy(GTK_WINDOW(window));
        // Lets the window's teardown finish before the panel that owns the view is released.
        Spin();
        panel->Release();
      }
    }
  }
  std::error_code ignored;
  // Removal errors are ignored, so cleanup never changes the exit status.
  std::filesystem::remove_all(dir, ignored);
  return status;
}

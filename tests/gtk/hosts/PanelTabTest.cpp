// The Tavro tab on a real GtkPrintOperation, without its dialog: the test
// sends the signals the dialog sends (a printer chosen, Print pressed) at the
// moments that matter, against a private scheduler. While the printer's
// features load, Print stops and no job option is set, so that nothing goes
// out without its ticket; once the panel is shown, Print hands over the
// ticket and sets it as a job option; a printer the bundle does not serve
// prints plainly; a scheduler that does not answer is said so and can be
// asked again. Runs under tests/support/with-display.sh.
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "PanelTab.h"
#include "queue/ticket/TicketOption.h"
#include "support/PrivateCupsd.h"
#include "support/TextFiles.h"

namespace {

using testsupport::ReadAll;
using testsupport::Replace;

const std::string kSamplePPD = std::string(TAVRO_SOURCE_DIR) + "/samples/TavroC750.ppd";
constexpr const char* kServed = "C750";
constexpr const char* kPlain = "Plain";
constexpr const char* kNoFeatures = "No Tavro features for this printer";
constexpr const char* kStillLoading = "still loading";

// A printer of another make: a valid PPD without any of our keywords.
constexpr const char* kPlainPPD = R"PPD(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "PLAIN.PPD"
*Manufacturer: "Other"
*Product: "(Plain)"
*ModelName: "Other Plain"
*ShortNickName: "Other Plain"
*NickName: "Other Plain"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*Throughput: "1"
*TTRasterizer: Type42
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize[595 842]>>setpagedevice"
*CloseUI: *PageSize
*DefaultImageableArea: A4
*ImageableArea A4: "0 0 595 842"
*DefaultPaperDimension: A4
*PaperDimension A4: "595 842"
)PPD";

// Turns the default context until `done` holds; false when it does not
// within about 30 s (a tick wakes the loop, so that the limit holds).
template <typename Done>
bool TurnUntil(Done done) {
  const guint tick = g_timeout_add(
      50, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  for (int i = 0; i < 600 && !done(); ++i) g_main_context_iteration(nullptr, TRUE);
  g_source_remove(tick);
  return done();
}

// One turn of the default context that dispatches only sources above the
// idle priorities, waiting up to 50 ms for one: the tab's remaining steps
// of making a panel are idle sources, which this turn leaves waiting.
void TurnAboveIdle() {
  GMainContext* context = g_main_context_default();
  if (!g_main_context_acquire(context)) return;
  int ready = 0;
  g_main_context_prepare(context, &ready);
  GPollFD fds[64];
  int timeout = 0;
  const int count = std::min<int>(
      g_main_context_query(context, G_PRIORITY_DEFAULT, &timeout, fds, G_N_ELEMENTS(fds)),
      G_N_ELEMENTS(fds));
  g_poll(fds, count, 50);
  if (g_main_context_check(context, G_PRIORITY_DEFAULT, fds, count)) {
    g_main_context_dispatch(context);
  }
  g_main_context_release(context);
}

// The first text in the tab (its message when it shows one).
std::string TabText(GtkWidget* tab) {
  for (GtkWidget* child = gtk_widget_get_first_child(tab); child;
       child = gtk_widget_get_next_sibling(child)) {
    if (GTK_IS_LABEL(child)) return gtk_label_get_text(GTK_LABEL(child));
    if (std::string text = TabText(child); !text.empty()) return text;
  }
  return "";
}

// The "cups-" settings, which GTK's CUPS back end sends as job options.
std::map<std::string, std::string> JobOptionSettings(GtkPrintSettings* settings) {
  std::map<std::string, std::string> options;
  gtk_print_settings_foreach(
      settings,
      [](const char* key, const char* value, gpointer out) {
        if (g_str_has_prefix(key, "cups-"))
          (*static_cast<std::map<std::string, std::string>*>(out))[key] = value;
      },
      &options);
  return options;
}

// A print operation with the tab attached and its widget made, as the print
// dialog makes them. Close() drops it and waits: a lookup still under way
// holds the operation until it has returned.
struct OpenedTab {
  GtkPrintOperation* operation = gtk_print_operation_new();
  PanelTab* tab = PanelTab::Attach(operation);
  GObject* widget = nullptr;
  GtkPrintSettings* settings = gtk_print_settings_new();
  GtkPageSetup* setup = gtk_page_setup_new();

  OpenedTab() { g_signal_emit_by_name(operation, "create-custom-widget", &widget); }
  ~OpenedTab() {
    if (operation) {
      EXPECT_TRUE(Close());
    }
  }
  OpenedTab(const OpenedTab&) = delete;
  OpenedTab& operator=(const OpenedTab&) = delete;

  GtkWidget* Widget() const { return GTK_WIDGET(widget); }
  // The dialog's choice of printer; `setOnOperation` as the dialog does
  // before Print, so that the tab's job options land in those settings.
  void Choose(const char* printer, bool setOnOperation = true) {
    gtk_print_settings_set_printer(settings, printer);
    if (setOnOperation) gtk_print_operation_set_print_settings(operation, settings);
    g_signal_emit_by_name(operation, "update-custom-widget", widget, setup, settings);
  }
  void Print() { g_signal_emit_by_name(operation, "custom-widget-apply", widget); }
  std::map<std::string, std::string> JobOptions() const {
    return JobOptionSettings(gtk_print_operation_get_print_settings(operation));
  }
  bool Close() {
    g_clear_object(&setup);
    g_clear_object(&settings);
    g_object_add_weak_pointer(G_OBJECT(operation), reinterpret_cast<gpointer*>(&operation));
    g_object_unref(operation);
    return TurnUntil([&] { return operation == nullptr; });
  }
};

// When Print is pressed after the printer was chosen.
enum class When {
  kAtOnce,     // the queue is still being looked up off the main loop
  kPanelMade,  // the panel exists; its restoring and showing are still to run
  kLoaded,     // everything the choice started has ended
};

struct Case {
  const char* name;
  const char* printer;
  bool document;  // tavro-print-dialog FILE rather than the attach call
  When when;
  const char* error;  // a part of Error(); empty: Print goes ahead
  bool ticket;        // the ticket is set as a job option
};

class PanelTabTest : public ::testing::Test {
 protected:
  // One scheduler for the suite: GLib's pooled threads look the queues up,
  // and libcups keeps per thread the first scheduler it was given.
  static PrivateCupsd& Cupsd() {
    static PrivateCupsd cupsd;
    return cupsd;
  }

  void SetUp() override {
    static bool ready = false;
    if (ready) return;
    TAVRO_START_CUPSD(cupsd_);
    const std::string queueFilter = cupsd_.InstallFilter("tavro-queue-filter", TAVRO_QUEUE_FILTER);
    const std::string ticketFilter =
        cupsd_.InstallFilter("tavro-ticket-filter", TAVRO_TICKET_FILTER);
    ASSERT_FALSE(queueFilter.empty() || ticketFilter.empty()) << cupsd_.Error();
    std::string ppd = ReadAll(kSamplePPD);
    ppd = Replace(ppd, "0 tavro-queue-filter\"", "0 " + queueFilter + "\"");
    ppd = Replace(ppd, "0 tavro-ticket-filter\"", "0 " + ticketFilter + "\"");
    const std::string served = cupsd_.Dir() + "/served.ppd";
    const std::string plain = cupsd_.Dir() + "/plain.ppd";
    std::ofstream(served) << ppd;
    std::ofstream(plain) << kPlainPPD;
    ASSERT_TRUE(cupsd_.AddQueue(kServed, served)) << cupsd_.Error();
    ASSERT_TRUE(cupsd_.AddQueue(kPlain, plain)) << cupsd_.Error();
    std::ofstream(Document()) << "%!PS-Adobe-3.0\n%%Pages: 1\n%%EndComments\n"
                                 "%%Page: 1 1\nshowpage\n%%EOF\n";
    setenv("TAVRO_ROOT", cupsd_.Root().c_str(), 1);
    setenv("TAVRO_PANEL_DIR", TAVRO_GTK_PANEL_DIR, 1);
    setenv("TAVRO_PRINTING_SYSTEM", "cups", 1);
    setenv("TAVRO_JP_DIR", TAVRO_JP_LIBRARY_DIR, 1);
    ready = true;
  }

  std::string Document() const { return cupsd_.Dir() + "/doc.ps"; }

  PrivateCupsd& cupsd_ = Cupsd();
};

TEST_F(PanelTabTest, PrintWaitsForTheFeaturesAndCarriesTheirTicket) {
  const std::string ticketSetting = "cups-" + TicketOptionName();
  const Case cases[] = {
      {"at once", kServed, false, When::kAtOnce, kStillLoading, false},
      {"at once, a document", kServed, true, When::kAtOnce, kStillLoading, false},
      // Not known yet to be one the bundle does not serve.
      {"at once, another make", kPlain, false, When::kAtOnce, kStillLoading, false},
      {"panel made, not shown", kServed, false, When::kPanelMade, kStillLoading, false},
      {"panel shown", kServed, false, When::kLoaded, "", true},
      {"another make, loaded", kPlain, false, When::kLoaded, "", false},
      {"another make, loaded, a document", kPlain, true, When::kLoaded, kNoFeatures, false},
      {"no printer", "", false, When::kAtOnce, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenedTab t;
    PanelTab* tab = t.tab;
    if (c.document) tab->SetDocument(Document(), DocumentKind::kPostScript);
    ASSERT_TRUE(t.widget && GTK_IS_WIDGET(t.widget));
    t.Choose(c.printer);

    switch (c.when) {
      case When::kAtOnce:
        break;
      case When::kPanelMade:
        // The panel's next step is an idle source of the tab's.
        ASSERT_TRUE(TurnUntil([&] {
          TurnAboveIdle();
          return g_main_context_find_source_by_user_data(nullptr, tab) != nullptr;
        })) << TabText(t.Widget());
        EXPECT_FALSE(tab->PanelShown());
        break;
      case When::kLoaded:
        ASSERT_TRUE(TurnUntil([&] { return !tab->Loading(); }));
        if (c.ticket) {
          EXPECT_TRUE(tab->PanelShown());
        } else {
          EXPECT_EQ(TabText(t.Widget()), kNoFeatures);
        }
        break;
    }

    t.Print();
    if (*c.error) {
      EXPECT_NE(tab->Error().find(c.error), std::string::npos)
          << "Error() is \"" << tab->Error() << "\"";
    } else {
      EXPECT_EQ(tab->Error(), "");
    }
    const auto options = t.JobOptions();
    if (c.ticket) {
      ASSERT_EQ(options.count(ticketSetting), 1u);
      EXPECT_NE(options.at(ticketSetting), "");
    } else {
      EXPECT_TRUE(options.empty()) << "a job option is set: " << options.begin()->first;
    }
    ASSERT_TRUE(t.Close());
  }
}

// The first button below `widget` whose label is `label` (and that is on
// screen, when asked).
GtkWidget* FindButton(GtkWidget* widget, const char* label, bool mapped = false) {
  if (GTK_IS_BUTTON(widget) && g_strcmp0(gtk_button_get_label(GTK_BUTTON(widget)), label) == 0 &&
      (!mapped || gtk_widget_get_mapped(widget)))
    return widget;
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child;
       child = gtk_widget_get_next_sibling(child)) {
    if (GtkWidget* found = FindButton(child, label, mapped)) return found;
  }
  return nullptr;
}

// The first text entry on screen in the window of that title.
GtkWidget* FindShownEntry(GtkWidget* widget) {
  if (GTK_IS_ENTRY(widget) && gtk_widget_get_mapped(widget)) return widget;
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child;
       child = gtk_widget_get_next_sibling(child)) {
    if (GtkWidget* found = FindShownEntry(child)) return found;
  }
  return nullptr;
}

GtkWidget* FindWindow(const char* title) {
  GListModel* windows = gtk_window_get_toplevels();
  for (guint i = 0; i < g_list_model_get_n_items(windows); ++i) {
    auto* window = GTK_WIDGET(g_list_model_get_item(windows, i));
    g_object_unref(window);
    if (g_strcmp0(gtk_window_get_title(GTK_WINDOW(window)), title) == 0) return window;
  }
  return nullptr;
}

// What the person does in the panel's window: types an address (when
// given) and presses the button.
struct WindowAnswer {
  const char* title;
  const char* address;
  const char* button;
  bool answered = false;
};

// The panel's own widgets turn the loop inside their handlers too: the
// address dialog's OK stores the address with a command job and waits for
// it (the dialog still up), the full properties run their modal dialog. A
// printer chosen meanwhile must not release the panel under that handler
// (it is taken once the handler has returned), and Print pressed meanwhile
// must not close it.
TEST_F(PanelTabTest, APrinterChosenWhileThePanelIsBusyIsTakenAfterwards) {
  struct BusyCase {
    const char* name;
    const char* button;   // pressed in the tab
    WindowAnswer answer;  // then in the panel's window
    bool afterAnswer;     // the choice comes once the window is answered, its handler still running
  } cases[] = {
      {"the address dialog's OK", "Co_nfigure…", {"Printer Address", "192.168.0.20", "_OK"}, true},
      {"the full properties' dialog",
       "_Full Properties",
       {"Printing Preferences", nullptr, "_Cancel"},
       false},
  };
  for (BusyCase& c : cases) {
    SCOPED_TRACE(c.name);
    OpenedTab t;
    PanelTab* tab = t.tab;
    GObject* widget = t.widget;
    ASSERT_TRUE(widget && GTK_IS_WIDGET(widget));
    // The tab in a modal window, as in the print dialog, over a modal window
    // of the application's: neither is the panel's.
    GtkWidget* application = gtk_window_new();
    gtk_window_set_modal(GTK_WINDOW(application), TRUE);
    gtk_window_present(GTK_WINDOW(application));
    GtkWidget* window = gtk_window_new();
    gtk_window_set_modal(GTK_WINDOW(window), TRUE);
    gtk_window_set_transient_for(GTK_WINDOW(window), GTK_WINDOW(application));
    gtk_window_set_child(GTK_WINDOW(window), GTK_WIDGET(widget));
    gtk_window_present(GTK_WINDOW(window));
    t.Choose(kServed, false);
    ASSERT_TRUE(TurnUntil([&] { return tab->PanelShown(); })) << TabText(GTK_WIDGET(widget));

    struct Choice {
      GtkPrintOperation* operation;
      GObject* widget;
      GtkPageSetup* setup;
      GtkPrintSettings* settings;
      PanelTab* tab;
      BusyCase* busy;
      bool inside = false;  // the button's handler is on the stack
      bool chosenInside = false;
      std::string queueAfterChoice = {};  // the tab's queue right after the choice
      std::string printError = {};        // Print pressed meanwhile
    } choice{t.operation, widget, t.setup, gtk_print_settings_copy(t.settings), tab, &c};
    gtk_print_settings_set_printer(choice.settings, kPlain);
    // The person answers the panel's window once it shows.
    const guint answer = g_timeout_add(
        20,
        [](gpointer data) -> gboolean {
          auto* a = static_cast<WindowAnswer*>(data);
          GtkWidget* window = FindWindow(a->title);
          GtkWidget* button = window ? FindButton(window, a->button, true) : nullptr;
          if (!button) return G_SOURCE_CONTINUE;
          if (a->address) {
            GtkWidget* entry = FindShownEntry(window);
            if (!entry) return G_SOURCE_CONTINUE;
            gtk_editable_set_text(GTK_EDITABLE(entry), a->address);
          }
          a->answered = true;
          g_signal_emit_by_name(button, "clicked");
          return G_SOURCE_REMOVE;
        },
        &c.answer);
    // The person picks another printer while the handler turns the loop:
    // in the panel's wait after the answer, or while its window is up.
    g_timeout_add(
        5,
        [](gpointer data) -> gboolean {
          auto* ch = static_cast<Choice*>(data);
          if (!ch->inside) return G_SOURCE_CONTINUE;
          GtkWidget* shown = FindWindow(ch->busy->answer.title);
          if (ch->busy->afterAnswer ? !ch->busy->answer.answered
                                    : !shown || !gtk_widget_get_visible(shown))
            return G_SOURCE_CONTINUE;
          ch->chosenInside = true;
          // Print pressed now goes nowhere either.
          g_signal_emit_by_name(ch->operation, "custom-widget-apply", ch->widget);
          ch->printError = ch->tab->Error();
          g_signal_emit_by_name(ch->operation, "update-custom-widget", ch->widget, ch->setup,
                                ch->settings);
          ch->queueAfterChoice = ch->tab->Queue();
          return G_SOURCE_REMOVE;
        },
        &choice);
    GtkWidget* button = FindButton(GTK_WIDGET(widget), c.button);
    ASSERT_NE(button, nullptr);
    choice.inside = true;
    g_signal_emit_by_name(button, "clicked");
    choice.inside = false;
    EXPECT_TRUE(c.answer.answered);
    ASSERT_TRUE(choice.chosenInside);
    // The panel stayed while its handler ran, and went after.
    EXPECT_EQ(choice.queueAfterChoice, kServed);
    EXPECT_NE(choice.printError.find("busy"), std::string::npos) << choice.printError;
    // The operation got no settings from the tab: no job option is set.
    EXPECT_EQ(gtk_print_operation_get_print_settings(t.operation), nullptr);
    ASSERT_TRUE(TurnUntil([&] { return TabText(GTK_WIDGET(widget)) == kNoFeatures; }))
        << TabText(GTK_WIDGET(widget));
    if (!c.answer.answered) g_source_remove(answer);
    EXPECT_FALSE(tab->Loading());
    EXPECT_EQ(tab->Queue(), kPlain);

    g_object_unref(choice.settings);
    ASSERT_TRUE(t.Close());
    gtk_window_destroy(GTK_WINDOW(window));
    gtk_window_destroy(GTK_WINDOW(application));
  }
}

// An application that set its scheduler with cupsSetServer() on its main
// thread (GTK's back end lists that scheduler's printers) gets the features
// from it too: the lookup off the loop and the panel's own exchanges go
// there, not to the one the environment names.
TEST_F(PanelTabTest, TheSchedulerTheApplicationSetIsTheOneAsked) {
  setenv("CUPS_SERVER", (cupsd_.Dir() + "/no-scheduler-here").c_str(), 1);
  cupsSetServer(cupsd_.Socket().c_str());
  {
    OpenedTab t;
    ASSERT_TRUE(t.widget && GTK_IS_WIDGET(t.widget));
    t.Choose(kServed);
    EXPECT_TRUE(TurnUntil([&] { return !t.tab->Loading(); }));
    EXPECT_TRUE(t.tab->PanelShown()) << TabText(t.Widget());
    t.Print();
    EXPECT_EQ(t.tab->Error(), "");
    EXPECT_EQ(t.JobOptions().count("cups-" + TicketOptionName()), 1u);
  }
  setenv("CUPS_SERVER", cupsd_.Socket().c_str(), 1);
  cupsSetServer(nullptr);
}

// A lookup the scheduler did not answer is not taken for a printer without
// features: the tab says so, Print is refused (the printer may have
// features), and Try Again looks it up anew.
TEST_F(PanelTabTest, AnUnansweredLookupSaysSoAndCanBeTriedAgain) {
  cupsSetServer((cupsd_.Dir() + "/no-scheduler-here").c_str());
  OpenedTab t;
  ASSERT_TRUE(t.widget && GTK_IS_WIDGET(t.widget));
  t.Choose(kServed);
  EXPECT_TRUE(TurnUntil([&] { return !t.tab->Loading(); }));
  EXPECT_NE(TabText(t.Widget()).find("the printing system did not answer"), std::string::npos)
      << TabText(t.Widget());
  t.Print();
  EXPECT_NE(t.tab->Error().find("nothing was printed"), std::string::npos) << t.tab->Error();
  EXPECT_EQ(t.tab->ErrorCode(), kPrintSystemDown);
  EXPECT_TRUE(t.JobOptions().empty());

  cupsSetServer(nullptr);
  GtkWidget* again = FindButton(t.Widget(), "_Try Again");
  ASSERT_NE(again, nullptr);
  g_signal_emit_by_name(again, "clicked");
  EXPECT_TRUE(TurnUntil([&] { return !t.tab->Loading() && t.tab->PanelShown(); }))
      << TabText(t.Widget());
  t.Print();
  EXPECT_EQ(t.tab->Error(), "");
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  gtk_disable_setlocale();
  if (!gtk_init_check()) {
    std::fprintf(stderr, "test_gtk_panel_tab: skipped: no display\n");
    return 77;
  }
  return RUN_ALL_TESTS();
}

// The printer-address dialog and the alerts on a real display (Xvfb), with
// the network played by a fake browser and the widgets used through their
// own signals, as a person's clicks and keys reach them.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

#include "gtk/address/AddressDialogGtk.h"
#include "gtk/common/AlertWindowGtk.h"
#include "serverlink/TwoWayData.h"
#include "shell/PanelView.h"
#include "support/FakeServiceBrowser.h"

namespace {

// A button's "activate" runs a short press animation before "clicked";
// a click emits "clicked" at once.
void Click(gpointer button) {
  // Emitting clicked directly runs the handlers before this returns, without waiting for the press
  // animation.
  g_signal_emit_by_name(button, "clicked");
}

// Runs only what is already pending, never blocking, and at most 1000 events, so a source that
// keeps re-arming cannot hang a test; timers not yet due do not run.
void Iterate() {
  for (int i = 0; i < 1000 && g_main_context_iteration(nullptr, FALSE); ++i) {
  }
}

// Writes through pointers into the fixture's fields, so a test sets the stored values before Open
// and checks them after the dialog saves.
struct MemoryStore : PrinterAddressStore {
  std::string* address;
  bool* twoWay;
  MemoryStore(std::string* a, bool* t) : address(a), twoWay(t) {}
  // The two-way flag is reported only when the caller asks for it with a non-null pointer.
  std::string LoadAddress(bool* on) override {
    if (on) *on = *twoWay;
    return *address;
  }
  void StoreAddress(const std::string& a, bool on) override {
    *address = a;
    *twoWay = on;
  }
};

// Depth-first search for a widget by name below `root`.
GtkWidget* Find(GtkWidget* root, const char* name) {
  // g_strcmp0 also accepts a widget without a name; the first match in depth-first order wins.
  if (g_strcmp0(gtk_widget_get_name(root), name) == 0) return root;
  for (GtkWidget* c = gtk_widget_get_first_child(root); c; c = gtk_widget_get_next_sibling(c)) {
    if (GtkWidget* found = Find(c, name)) return found;
  }
  return nullptr;
}

// Breadth-first, taking the queue's front each turn; skip counts only widgets of the type, so skip
// 1 gives the second of that type in that order, and nullptr comes back once the tree is
// exhausted.
template <typename T>
T* FindType(GtkWidget* root, GType type, int skip = 0) {
  std::vector<GtkWidget*> stack{root};
  while (!stack.empty()) {
    GtkWidget* w = stack.front();
    stack.erase(stack.begin());
    // The && keeps skip from dropping on widgets of other types.
    if (G_TYPE_CHECK_INSTANCE_TYPE(w, type) && skip-- == 0) return reinterpret_cast<T*>(w);
    for (GtkWidget* c = gtk_widget_get_first_child(w); c; c = gtk_widget_get_next_sibling(c)) {
      stack.push_back(c);
    }
  }
  return nullptr;
}

// Of the visible toplevels with the alert's name, the last one wins; each item from the list model
// is a new reference and is released at once, so the returned pointer holds no reference of its
// own.
GtkWindow* VisibleAlert() {
  GListModel* windows = gtk_window_get_toplevels();
  GtkWindow* found = nullptr;
  for (guint i = 0; i < g_list_model_get_n_items(windows); ++i) {
    auto* w = static_cast<GtkWindow*>(g_list_model_get_item(windows, i));
    if (g_strcmp0(gtk_widget_get_name(GTK_WIDGET(w)), kAlertWindowName) == 0 &&
        gtk_widget_get_visible(GTK_WIDGET(w))) {
      found = w;
    }
    g_object_unref(w);
  }
  return found;
}

// Runs `act` on the alert once it is on screen (the alert's own loop turns).
void WhenAlertShows(std::function<void(GtkWindow*)> act) {
  // The callback is moved to the heap and owned by the timeout; every 20 ms it looks for the alert
  // and, once one is visible, runs once and is deleted. A timer is needed because the alert turns
  // its own loop, so the code that opened it does not return until it closes.
  auto* held = new std::function<void(GtkWindow*)>(std::move(act));
  g_timeout_add(
      20,
      +[](gpointer data) -> gboolean {
        GtkWindow* alert = VisibleAlert();
        if (!alert) return G_SOURCE_CONTINUE;
        auto* f = static_cast<std::function<void(GtkWindow*)>*>(data);
        (*f)(alert);
        delete f;
        return G_SOURCE_REMOVE;
      },
      held);
}

// Reads every label below the alert, by widening skip until none is left, so the button's caption
// ("OK") is in the result too.
std::vector<std::string> LabelTexts(GtkWidget* alert) {
  std::vector<std::string> texts;
  for (int i = 0; GtkLabel* l = FindType<GtkLabel>(alert, GTK_TYPE_LABEL, i); ++i) {
    texts.push_back(gtk_label_get_text(l));
  }
  return texts;
}

class AddressDialogGtkTest : public ::testing::Test {
 public:
  // The list, entry and check button are found once, the first of each type below the dialog's
  // content; the browser factory hands the dialog a fake browser driven through net.
  AddressDialogGtkTest() {
    parent = gtk_window_new();
    dialog = std::make_unique<AddressDialogGtk>(
        parent, std::make_unique<MemoryStore>(&storedAddress, &storedTwoWay), &view,
        [this] { return std::make_unique<FakeServiceBrowser>(&net); });
    root = dialog->Content();
    list = FindType<GtkListBox>(root, GTK_TYPE_LIST_BOX);
    entry = FindType<GtkEntry>(root, GTK_TYPE_ENTRY);
    check = FindType<GtkCheckButton>(root, GTK_TYPE_CHECK_BUTTON);
  }
  ~AddressDialogGtkTest() override {
    // The dialog goes before its parent window, and the last turn of the loop lets the destruction
    // work queued by both finish.
    dialog.reset();
    gtk_window_destroy(GTK_WINDOW(parent));
    Iterate();
  }

  void Open(const std::string& address, bool twoWay) {
    // Stored before Present, so the dialog loads them as it opens.
    storedAddress = address;
    storedTwoWay = twoWay;
    dialog->Present();
    Iterate();
  }
  // Every name is announced before the batch ends; only names with an address get resolved, so an
  // empty address leaves its row unresolved.
  void Feed(const std::vector<std::pair<std::string, std::string>>& services) {
    for (const auto& s : services) net.Announce(s.first);
    net.BatchDone();
    for (const auto& [name, ip] : services) {
      if (!ip.empty()) net.Resolve(name, name + ".local", ip);
    }
    Iterate();
  }
  // The list as shown: name and address of each row.
  std::vector<std::pair<std::string, std::string>> Shown() {
    std::vector<std::pair<std::string, std::string>> shown;
    for (int i = 0; GtkListBoxRow* row = gtk_list_box_get_row_at_index(list, i); ++i) {
      GtkLabel* name = FindType<GtkLabel>(GTK_WIDGET(row), GTK_TYPE_LABEL, 0);
      GtkLabel* address = FindType<GtkLabel>(GTK_WIDGET(row), GTK_TYPE_LABEL, 1);
      shown.emplace_back(gtk_label_get_text(name), gtk_label_get_text(address));
    }
    return shown;
  }
  // By widget name, such as "ok" or "cancel".
  GtkWidget* Button(const char* name) { return Find(root, name); }
  bool Visible() {
    // A dialog without a window counts as not shown.
    return dialog->Window() && gtk_widget_get_visible(GTK_WIDGET(dialog->Window()));
  }

  FakeNetwork net;
  HeadlessPanelView view;
  std::string storedAddress;
  bool storedTwoWay = false;
  GtkWidget* parent;
  std::unique_ptr<AddressDialogGtk> dialog;
  GtkWidget* root;
  GtkListBox* list;
  GtkEntry* entry;
  GtkCheckButton* check;
};

TEST_F(AddressDialogGtkTest, HeadersSortTheListAndArrowKeysFillTheAddress) {
  Open("", true);
  Feed({{"beta", "10.0.0.10"}, {"Alpha", "10.0.0.9"}, {"gamma", "9.1.1.1"}});
  ASSERT_EQ(Shown().size(), 3u);

  GtkButton* nameHeader = FindType<GtkButton>(root, GTK_TYPE_BUTTON, 0);
  GtkButton* addressHeader = FindType<GtkButton>(root, GTK_TYPE_BUTTON, 1);
  Click(GTK_WIDGET(addressHeader));
  Iterate();
  using Rows = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(Shown(), (Rows{{"gamma", "9.1.1.1"}, {"Alpha", "10.0.0.9"}, {"beta", "10.0.0.10"}}));
  EXPECT_STREQ(gtk_button_get_label(addressHeader), "Addresses \u25B2");
  Click(GTK_WIDGET(nameHeader));
  Click(GTK_WIDGET(nameHeader));
  Iterate();
  EXPECT_EQ(Shown().front().first, "gamma");
  EXPECT_STREQ(gtk_button_get_label(nameHeader), "Name \u25BC");

  // Down arrow from the list's first row, as the key binding does it.
  gtk_widget_grab_focus(GTK_WIDGET(gtk_list_box_get_row_at_index(list, 0)));
  gtk_list_box_select_row(list, gtk_list_box_get_row_at_index(list, 0));
  Iterate();
  EXPECT_STREQ(gtk_editable_get_text(GTK_EDITABLE(entry)), "9.1.1.1");
  // One display line down, as the Down key binding emits it; row 1 is now beta, so its address
  // fills the entry.
  g_signal_emit_by_name(list, "move-cursor", GTK_MOVEMENT_DISPLAY_LINES, 1, FALSE, FALSE);
  Iterate();
  EXPECT_EQ(gtk_list_box_row_get_index(gtk_list_box_get_selected_row(list)), 1);
  EXPECT_STREQ(gtk_editable_get_text(GTK_EDITABLE(entry)), "10.0.0.10");

  // A resolution arriving while the user moves keeps the selection.
  net.Announce("delta");
  net.Resolve("delta", "delta.local", "10.0.0.1");
  Iterate();
  EXPECT_EQ(Shown()[gtk_list_box_row_get_index(gtk_list_box_get_selected_row(list))].first, "beta");
}

TEST_F(AddressDialogGtkTest, OkWithAnInvalidAddressShowsTheAlertOverTheDialogAndStaysOpen) {
  // The GTK answerer shows real alert windows; the one it replaced is put back once the alert is
  // handled.
  AlertAnswerer saved = InstallGtkAlertAnswerer();
  Open("10.0.0.1", true);
  gtk_editable_set_text(GTK_EDITABLE(entry), "print_server");
  GtkWindow* transientFor = nullptr;
  bool modal = false;
  std::vector<std::string> texts;
  // Set up before the click, because the click blocks in the alert's loop until this closes it.
  WhenAlertShows([&](GtkWindow* alert) {
    transientFor = gtk_window_get_transient_for(alert);
    modal = gtk_window_get_modal(alert);
    texts = LabelTexts(GTK_WIDGET(alert));
    Click(Find(GTK_WIDGET(alert), "alert-button-0"));
  });
  Click(Button("ok"));
  Iterate();
  SetAlertAnswerer(std::move(saved));

  EXPECT_EQ(transientFor, dialog->Window());
  EXPECT_EQ(gtk_window_get_transient_for(dialog->Window()), GTK_WINDOW(parent));
  EXPECT_TRUE(modal);
  EXPECT_EQ(texts,
            (std::vector<std::string>{"You have entered an invalid IP Address or DNS Name",
                                      "Press OK to enter a new IP Address or DNS Name.", "OK"}));
  // The invalid address leaves the dialog open and the store as it was.
  EXPECT_TRUE(Visible());
  EXPECT_EQ(VisibleAlert(), nullptr);
  EXPECT_EQ(storedAddress, "10.0.0.1");

  // A valid name closes the dialog, is stored and reaches the panel's view.
  gtk_editable_set_text(GTK_EDITABLE(entry), "print-server.example");
  Click(Button("ok"));
  Iterate();
  EXPECT_FALSE(Visible());
  EXPECT_EQ(storedAddress, "print-server.example");
  EXPECT_EQ(view.PrinterAddressText(), "print-server.example");
}

// Closed, the dialog leaves no hidden window among the toplevels (GTK 4.8
// answers a screen reader's question about a window past the shown ones
// with a hidden one's missing path, and dies); opened again, it has its
// widgets and their state back.
TEST_F(AddressDialogGtkTest, ClosedItLeavesNoHiddenWindowAndOpensAgain) {
  auto hiddenWindows = [this] {
    int hidden = 0;
    GListModel* toplevels = gtk_window_get_toplevels();
    for (guint i = 0; i < g_list_model_get_n_items(toplevels); ++i) {
      auto* window = GTK_WIDGET(g_list_model_get_item(toplevels, i));
      // The parent is never presented, so it is the one hidden toplevel not counted.
      hidden += !gtk_widget_get_visible(window) && window != parent;
      g_object_unref(window);
    }
    return hidden;
  };
  EXPECT_EQ(hiddenWindows(), 0);
  // The dialog is opened again after each way of closing and must show the stored address again
  // each time.
  for (const char* closeWith : {"cancel", "ok", "close"}) {
    SCOPED_TRACE(closeWith);
    Open("10.0.0.7", false);
    ASSERT_TRUE(Visible());
    EXPECT_EQ(gtk_editable_get_text(GTK_EDITABLE(entry)), std::string("10.0.0.7"));
    if (std::string(closeWith) == "close") {
      gtk_window_close(dialog->Window());
    } else {
      Click(Button(closeWith));
    }
    Iterate();
    EXPECT_FALSE(Visible());
    EXPECT_EQ(hiddenWindows(), 0);
  }
}

TEST_F(AddressDialogGtkTest, CancelRestoresTheCheckBox) {
  Open("10.0.0.1", true);
  ASSERT_TRUE(gtk_check_button_get_active(check));
  // Unchecking two-way is written to the store at once and makes the entry read-only.
  gtk_check_button_set_active(check, FALSE);
  Iterate();
  EXPECT_FALSE(storedTwoWay);
  EXPECT_FALSE(gtk_editable_get_editable(GTK_EDITABLE(entry)));
  Click(Button("cancel"));
  Iterate();
  EXPECT_FALSE(Visible());
  // Cancel brings back the check box, the editable entry and the stored flag.
  EXPECT_TRUE(gtk_check_button_get_active(check));
  EXPECT_TRUE(gtk_editable_get_editable(GTK_EDITABLE(entry)));
  EXPECT_TRUE(storedTwoWay);
  EXPECT_TRUE(dialog->isBIDIEnabled());
}

TEST_F(AddressDialogGtkTest, HostileServiceNamesAreShownAsOneLineOfPlainText) {
  Open("", true);
  // A very long name, control and escape characters, invalid UTF-8, markup, and an embedded NUL,
  // which the length of 5 keeps together with the 'x' after it.
  const std::string names[] = {std::string(10000, 'W'), "two\nlines\x1b[31m", "bad \xff\xfe utf8",
                               "<span size='99999'>big</span>&amp;", std::string("nul\0x", 5)};
  for (const std::string& name : names) net.Announce(name);
  Iterate();
  auto shown = Shown();
  ASSERT_EQ(shown.size(), std::size(names));
  // The markup must come through as the same characters, not rendered.
  EXPECT_EQ(shown[3].first, names[3]) << "markup is shown as text";
  for (int i = 0; GtkListBoxRow* row = gtk_list_box_get_row_at_index(list, i); ++i) {
    GtkLabel* label = FindType<GtkLabel>(GTK_WIDGET(row), GTK_TYPE_LABEL, 0);
    const char* text = gtk_label_get_text(label);
    // Every name shown must be valid UTF-8, on one line, at most 129 characters, and never read as
    // markup.
    EXPECT_TRUE(g_utf8_validate(text, -1, nullptr));
    EXPECT_EQ(std::string(text).find_first_of("\n\r\x1b"), std::string::npos);
    EXPECT_LE(g_utf8_strlen(text, -1), 129);
    EXPECT_FALSE(gtk_label_get_use_markup(label));
  }
}

TEST_F(AddressDialogGtkTest, WithoutBrowsingTheListIsEmptyWithOneLineAndNoAlert) {
  int alerts = 0;
  // Counts every alert asked for and answers with its first button.
  ScopedAlertAnswerer count([&](const AlertRequest&) {
    ++alerts;
    return size_t{0};
  });
  net.failure = "No network browsing: the Avahi daemon is not running.";
  Open("", true);
  EXPECT_EQ(Shown().size(), 0u);
  GtkLabel* status = nullptr;
  // The browser's failure must appear as a label with exactly its text, and not as an alert.
  for (int i = 0; GtkLabel* l = FindType<GtkLabel>(root, GTK_TYPE_LABEL, i); ++i) {
    if (net.failure == gtk_label_get_text(l)) status = l;
  }
  EXPECT_NE(status, nullptr);
  EXPECT_EQ(alerts, 0);
  EXPECT_TRUE(Visible());
}

TEST_F(AddressDialogGtkTest, EveryControlHasAnAccessibleName) {
  Open("", true);
  Feed({{"Office", "10.0.0.2"}});
  gtk_test_accessible_assert_property(GTK_ACCESSIBLE(entry), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                      "IP address or DNS name");
  gtk_test_accessible_assert_property(GTK_ACCESSIBLE(list), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                      "Printers on the network");
  gtk_test_accessible_assert_property(GTK_ACCESSIBLE(gtk_list_box_get_row_at_index(list, 0)),
                                      GTK_ACCESSIBLE_PROPERTY_LABEL, "Office, 10.0.0.2");
  gtk_test_accessible_assert_role(GTK_ACCESSIBLE(check), GTK_ACCESSIBLE_ROLE_CHECKBOX);
  // Each name said once: GTK 4.8 joins the name and a labelling caption's
  // text ("IP address or DNS name IP address or DNS name:").
  for (GtkWidget* named : {GTK_WIDGET(entry), GTK_WIDGET(list)}) {
    EXPECT_FALSE(gtk_test_accessible_has_relation(GTK_ACCESSIBLE(named),
                                                  GTK_ACCESSIBLE_RELATION_LABELLED_BY))
        << gtk_widget_get_name(named);
  }
  // The labels' mnemonics reach the list and the entry.
  struct Mnemonic {
    const char* label;
    GtkWidget* target;
  };
  for (Mnemonic m : {Mnemonic{"Printers on the network:", GTK_WIDGET(list)},
                     Mnemonic{"IP address or DNS name:", GTK_WIDGET(entry)}}) {
    GtkWidget* label = nullptr;
    for (int i = 0; GtkLabel* l = FindType<GtkLabel>(root, GTK_TYPE_LABEL, i); ++i) {
      if (g_strcmp0(gtk_label_get_text(l), m.label) == 0) label = GTK_WIDGET(l);
    }
    ASSERT_NE(label, nullptr) << m.label;
    // Activating a caption's mnemonic must put the focus on its target or on a widget inside it,
    // such as a list row.
    gtk_widget_mnemonic_activate(label, FALSE);
    Iterate();
    GtkWidget* focus = gtk_root_get_focus(GTK_ROOT(dialog->Window()));
    EXPECT_TRUE(focus && (focus == m.target || gtk_widget_is_ancestor(focus, m.target))) << m.label;
  }
  // After a click the address header's accessible label also says how it sorts.
  GtkWidget* addressHeader = GTK_WIDGET(FindType<GtkButton>(root, GTK_TYPE_BUTTON, 1));
  Click(addressHeader);
  Iterate();
  gtk_test_accessible_assert_property(GTK_ACCESSIBLE(addressHeader), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                      "Addresses, sorted ascending");
}

TEST_F(AddressDialogGtkTest, RunReturnsWhenThePanelClosesTheDialog) {
  storedAddress = "10.0.0.1";
  storedTwoWay = true;
  // Fires 50 ms into Run's loop: a service is announced and, before it is resolved, the dialog is
  // cancelled; Run must then return with no session running and the listener released.
  g_timeout_add(
      50,
      +[](gpointer data) -> gboolean {
        auto* self = static_cast<AddressDialogGtkTest*>(data);
        self->net.Announce("Slow");
        self->net.BatchDone();
        self->dialog->Cancel();  // the panel hides while a resolve runs
        return G_SOURCE_REMOVE;
      },
      this);
  dialog->Run();
  EXPECT_FALSE(Visible());
  EXPECT_FALSE(dialog->Controller().bonjourWindowSessionRunning());
  EXPECT_EQ(net.listener, nullptr);
}

TEST_F(AddressDialogGtkTest, ReleasingThePanelWhileTheDialogRunsEndsIt) {
  g_timeout_add(
      50,
      +[](gpointer data) -> gboolean {
        auto* self = static_cast<AddressDialogGtkTest*>(data);
        self->net.Announce("Pending");
        self->net.BatchDone();
        // The dialog is released from inside its own Run, so a raw pointer is kept to call Run on.
        self->dialog.reset();
        return G_SOURCE_REMOVE;
      },
      this);
  AddressDialogGtk* running = dialog.get();
  running->Run();  // returns, and touches nothing of the released dialog
  EXPECT_EQ(dialog, nullptr);
  EXPECT_EQ(net.listener, nullptr);
}

TEST(AlertWindowGtkTest, TwoWayErrorOffersContinueAsDefaultAndEscapeCancels) {
  AlertAnswerer saved = InstallGtkAlertAnswerer();
  struct Case {
    bool pressDefault;
    int stored;  // printerInBusyState_ContinueBiDiOFF
  };
  // Pressing the default button stores 1; closing the alert stores 0.
  for (Case c : {Case{true, 1}, Case{false, 0}}) {
    std::vector<std::string> texts;
    std::string defaultLabel;
    WhenAlertShows([&](GtkWindow* alert) {
      texts = LabelTexts(GTK_WIDGET(alert));
      GtkWidget* def = gtk_window_get_default_widget(alert);
      defaultLabel = gtk_button_get_label(GTK_BUTTON(def));
      if (c.pressDefault) {
        Click(def);
      } else {
        gtk_window_close(alert);  // what Escape and the title bar do
      }
    });
    TwoWayData prompt;
    // Blocks in the alert's loop until the callback above answers it.
    prompt.showBiDiError();
    EXPECT_EQ(prompt.printerInBusyState_ContinueBiDiOFF(), c.stored);
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0], "Two-Way Communication with the Tavro controller cannot be established");
    EXPECT_EQ(defaultLabel, "Continue");
  }
  SetAlertAnswerer(std::move(saved));
}

// Not a check: writes the dialog as the README shows it when asked to.
TEST_F(AddressDialogGtkTest, Screenshot) {
  const char* out = g_getenv("TAVRO_SCREENSHOT");
  if (!out) GTEST_SKIP() << "set TAVRO_SCREENSHOT=FILE.png to write the picture";
  Open("", true);
  Feed({{"Tavro C750 Finance", "10.20.1.15"},
        {"Tavro C750 Print Room", "10.20.1.9"},
        {"Reception colour", ""},
        {"Tavro C1100 Studio", "192.168.4.31"}});
  Click(GTK_WIDGET(FindType<GtkButton>(root, GTK_TYPE_BUTTON, 1)));
  Iterate();
  gtk_list_box_select_row(list, gtk_list_box_get_row_at_index(list, 1));
  // Fifty turns with 10 ms sleeps give the dialog about half a second to finish drawing before the
  // picture is taken.
  for (int i = 0; i < 50; ++i) {
    Iterate();
    g_usleep(10000);
  }
  GtkWidget* window = GTK_WIDGET(dialog->Window());
  ASSERT_NE(window, nullptr);
  GdkPaintable* paintable = gtk_widget_paintable_new(window);
  int w = gtk_widget_get_width(window), h = gtk_widget_get_height(window);
  GtkSnapshot* snapshot = gtk_snapshot_new();
  gdk_paintable_snapshot(paintable, snapshot, w, h);
  GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
  ASSERT_NE(node, nullptr);
  GskRenderer* renderer = gtk_native_get_renderer(GTK_NATIVE(window));
  graphene_rect_t bounds = GRAPHENE_RECT_INIT(0, 0, static_cast<float>(w), static_cast<float>(h));
  GdkTexture* texture = gsk_renderer_render_texture(renderer, node, &bounds);
  EXPECT_TRUE(gdk_texture_save_to_png(texture, out));
  g_object_unref(texture);
  gsk_render_node_unref(node);
  g_object_unref(paintable);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!gtk_init_check()) {
    std::fprintf(stderr, "skipped: no display\n");
    // Exit status 77 is what the Automake and Meson test harnesses treat as a skipped test.
    return 77;
  }
  return RUN_ALL_TESTS();
}

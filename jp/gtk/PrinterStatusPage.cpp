/*
 * Builds the status page from two section views that share one Page record, which the page's
 * scroller owns until its destroy signal frees it. Each section's list is filled once at build
 * time from `source.read`, and again whenever its UpdateWait reports arrival. A click starts that
 * section's wait and, if none is running, one shared 250 ms timer. Each tick polls only the
 * sections still waiting, and the timer removes itself once none is. Destroying the page stops the
 * timer, cancels both waits and deletes the record.
 */
#include "PrinterStatusPage.h"

#include <array>
#include <memory>
#include <string>

namespace jp {

namespace {

// How often a running update looks for the printer's answer.
constexpr guint kPollMilliseconds = 250;

// One section's widgets and its update wait; `section` picks which half of a PrinterStatus Fill
// shows. The widget pointers stay null until Section sets them.
struct SectionView {
  explicit SectionView(StatusSection s) : section(s) {}
  StatusSection section;
  GtkWidget* list = nullptr;  // rebuilt whenever figures arrive
  GtkWidget* button = nullptr;
  GtkWidget* spinner = nullptr;
  GtkWidget* message = nullptr;
  std::unique_ptr<UpdateWait> wait;
};

// State the callbacks share through a raw pointer: allocated in BuildPrinterStatusPage and deleted
// only by OnDestroy. Each UpdateWait holds a reference to `source`, so the record must stay in
// place while any wait exists.
struct Page {
  PrinterStatusSource source;
  double limit = kStatusUpdateLimitSeconds;
  std::array<SectionView, 2> views{SectionView(StatusSection::kTrays),
                                   SectionView(StatusSection::kToners)};
  // Id of the shared polling timeout; 0 means none runs, which OnUpdate checks before adding
  // another.
  guint timer = 0;
};

// g_get_monotonic_time counts microseconds, so 2,500,000 becomes 2.5 seconds on the steady clock
// UpdateWait measures its limit on.
double Now() {
  return static_cast<double>(g_get_monotonic_time()) / G_USEC_PER_SEC;
}

void Name(GtkWidget* widget, const std::string& name) {
  gtk_accessible_update_property(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                 name.c_str(), -1);
}

// Texts from the controller go into plain labels, never markup.
GtkWidget* Cell(const std::string& text, bool dim = false, bool wrap = true) {
  GtkWidget* label = gtk_label_new(text.c_str());
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  // Word-or-character wrapping with a 24-character width request lets one long unbroken controller
  // string break instead of widening the grid.
  gtk_label_set_wrap(GTK_LABEL(label), wrap);
  gtk_label_set_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
  gtk_label_set_max_width_chars(GTK_LABEL(label), 24);
  if (dim) gtk_widget_add_css_class(label, "dim-label");
  return label;
}

// A bar with the figure beside it; a level nobody knows is said in words.
GtkWidget* LevelCell(const std::string& owner, int level) {
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  const std::string text = LevelText(level);
  // Only a known level (0..100) gets a bar; -1 shows the words alone, dimmed and wrapped.
  if (level >= 0) {
    GtkWidget* bar = gtk_level_bar_new_for_interval(0, 100);
    gtk_level_bar_set_value(GTK_LEVEL_BAR(bar), level);
    // Nearly empty shows as a warning, anything else in the normal colour.
    gtk_level_bar_remove_offset_value(GTK_LEVEL_BAR(bar), GTK_LEVEL_BAR_OFFSET_FULL);
    // With FULL removed, GTK styles the bar by the lowest offset at or above the value: 8 takes
    // the low (warning) style, 60 the high one.
    gtk_level_bar_add_offset_value(GTK_LEVEL_BAR(bar), GTK_LEVEL_BAR_OFFSET_LOW, 10);
    gtk_level_bar_add_offset_value(GTK_LEVEL_BAR(bar), GTK_LEVEL_BAR_OFFSET_HIGH, 100);
    gtk_widget_set_size_request(bar, 100, -1);
    gtk_widget_set_valign(bar, GTK_ALIGN_CENTER);
    gtk_widget_set_name(bar, "level");
    gtk_accessible_update_property(GTK_ACCESSIBLE(bar), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                   (owner + " level").c_str(), GTK_ACCESSIBLE_PROPERTY_VALUE_TEXT,
                                   text.c_str(), -1);
    gtk_box_append(GTK_BOX(box), bar);
  }
  GtkWidget* label = Cell(text, level < 0, level < 0);
  gtk_widget_set_name(label, "level-text");
  gtk_box_append(GTK_BOX(box), label);
  return box;
}

// Row 0 of the grid, one column per title from left to right; headings never wrap.
void Headings(GtkWidget* grid, std::initializer_list<const char*> titles) {
  int column = 0;
  for (const char* title : titles) {
    GtkWidget* label = Cell(title, false, false);
    gtk_widget_add_css_class(label, "heading");
    gtk_grid_attach(GTK_GRID(grid), label, column++, 0, 1, 1);
  }
}

template <typename Entry>
GtkWidget* NotShown(const StatusList<Entry>& list) {
  // Nothing when the section fitted; with leftOut 6 the note reads "6 more not shown".
  if (list.leftOut == 0) return nullptr;
  return Cell(std::to_string(list.leftOut) + " more not shown", true);
}

// Removes every child first, so refilling after an update leaves no rows of the earlier figures.
// An unavailable section gets one dimmed "not available" label instead of a table.
void Fill(SectionView& view, const PrinterStatus& status) {
  GtkWidget* child;
  while ((child = gtk_widget_get_first_child(view.list)) != nullptr)
    gtk_box_remove(GTK_BOX(view.list), child);
  const bool trays = view.section == StatusSection::kTrays;
  const bool available = trays ? status.trays.available : status.toners.available;
  if (!available) {
    GtkWidget* none = Cell(kNotAvailable, true);
    gtk_widget_set_name(none, "not-available");
    gtk_box_append(GTK_BOX(view.list), none);
    return;
  }
  GtkWidget* grid = gtk_grid_new();
  gtk_grid_set_column_spacing(GTK_GRID(grid), 18);
  gtk_grid_set_row_spacing(GTK_GRID(grid), 6);
  GtkWidget* more = nullptr;
  if (trays) {
    Headings(grid, {"Tray", "Media", "Level", "State"});
    int row = 1;
    for (const TrayStatus& t : status.trays.entries) {
      // The capacity closes the media's line: the table stays four columns.
      std::string media = t.media;
      // Media "A4" with capacity "550 sheets" reads "A4, 550 sheets"; unknown media gives "not
      // available; 550 sheets".
      if (!t.capacity.empty()) media += (t.media == kNotAvailable ? "; " : ", ") + t.capacity;
      gtk_grid_attach(GTK_GRID(grid), Cell(t.name), 0, row, 1, 1);
      gtk_grid_attach(GTK_GRID(grid), Cell(media, t.media == kNotAvailable), 1, row, 1, 1);
      gtk_grid_attach(GTK_GRID(grid), LevelCell(t.name, t.level), 2, row, 1, 1);
      gtk_grid_attach(GTK_GRID(grid), Cell(t.state, t.state == kNotAvailable), 3, row, 1, 1);
      ++row;
    }
    more = NotShown(status.trays);
  } else {
    Headings(grid, {"Toner", "Level", "State"});
    int row = 1;
    for (const TonerStatus& t : status.toners.entries) {
      gtk_grid_attach(GTK_GRID(grid), Cell(t.colour), 0, row, 1, 1);
      gtk_grid_attach(GTK_GRID(grid), LevelCell(t.colour, t.level), 1, row, 1, 1);
      gtk_grid_attach(GTK_GRID(grid), Cell(t.state, t.state == kNotAvailable), 2, row, 1, 1);
      ++row;
    }
    more = NotShown(status.toners);
  }
  gtk_box_append(GTK_BOX(view.list), grid);
  if (more) gtk_box_append(GTK_BOX(view.list), more);
}

// Without a read function both lists stay unavailable, so each section shows "not available".
PrinterStatus Read(const Page& page) {
  return page.source.read ? page.source.read() : PrinterStatus{};
}

// Shows where the section's update stands; answers whether it still runs.
bool ShowWait(Page& page, SectionView& view) {
  // The button is disabled and the spinner runs only in kWaiting. Only kArrived reads fresh
  // figures and refills the list; the other end states keep the old rows and change just the
  // message.
  const bool waiting = view.wait->Waiting();
  gtk_widget_set_sensitive(view.button, !waiting);
  gtk_widget_set_visible(view.spinner, waiting);
  gtk_spinner_set_spinning(GTK_SPINNER(view.spinner), waiting);
  gtk_label_set_text(GTK_LABEL(view.message), view.wait->Message().c_str());
  if (view.wait->GetState() == UpdateWait::State::kArrived) Fill(view, Read(page));
  return waiting;
}

// Finished sections are skipped, so they are not polled again. ShowWait runs before the `||`, so
// every waiting section is shown each tick. Zeroing `timer` on removal lets the next click add a
// new timeout.
gboolean Tick(gpointer data) {
  auto* page = static_cast<Page*>(data);
  bool any = false;
  for (SectionView& view : page->views) {
    if (!view.wait->Waiting()) continue;
    view.wait->Poll(Now());
    any = ShowWait(*page, view) || any;
  }
  if (any) return G_SOURCE_CONTINUE;
  page->timer = 0;
  return G_SOURCE_REMOVE;
}

// Both buttons share this handler, which finds its section by the clicked widget. If Start ends at
// once (refused), ShowWait returns false and no timer is added; a timer already running for the
// other section is reused.
void OnUpdate(GtkButton* button, gpointer data) {
  auto* page = static_cast<Page*>(data);
  for (SectionView& view : page->views) {
    if (view.button != GTK_WIDGET(button)) continue;
    view.wait->Start(Now());
    if (ShowWait(*page, view) && page->timer == 0)
      page->timer = g_timeout_add(kPollMilliseconds, Tick, page);
  }
}

// The page going away (the dialog closed) ends every wait.
void OnDestroy(GtkWidget*, gpointer data) {
  // The timer goes first so Tick never runs on the deleted record. The waits are cancelled before
  // delete because each holds a reference to `page->source`, which delete frees.
  auto* page = static_cast<Page*>(data);
  if (page->timer != 0) g_source_remove(page->timer);
  page->timer = 0;
  for (SectionView& view : page->views) view.wait->Cancel();
  delete page;
}

// Builds the header (title, spinner, Update button), list and message label, and creates the
// UpdateWait from `page.source` and `page.limit`, so both must be set before this runs. Without an
// update function the button stays disabled with a tooltip and gets no click handler.
GtkWidget* Section(Page& page, SectionView& view, const char* title, const char* id) {
  const std::string name(id);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
  GtkWidget* header = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  GtkWidget* heading = gtk_label_new(title);
  gtk_widget_add_css_class(heading, "title-4");
  gtk_label_set_xalign(GTK_LABEL(heading), 0);
  gtk_widget_set_hexpand(heading, TRUE);
  gtk_box_append(GTK_BOX(header), heading);
  view.spinner = gtk_spinner_new();
  gtk_widget_set_visible(view.spinner, FALSE);
  Name(view.spinner, std::string("Updating ") + title);
  gtk_box_append(GTK_BOX(header), view.spinner);
  view.button = gtk_button_new_with_label("Update");
  gtk_widget_set_name(view.button, ("update-" + name).c_str());
  Name(view.button, std::string("Update ") + title);
  view.wait = std::make_unique<UpdateWait>(page.source, view.section, page.limit);
  if (view.wait->CanUpdate()) {
    g_signal_connect(view.button, "clicked", G_CALLBACK(OnUpdate), &page);
  } else {
    gtk_widget_set_sensitive(view.button, FALSE);
    gtk_widget_set_tooltip_text(view.button, "The printer cannot be asked for an update here");
  }
  gtk_box_append(GTK_BOX(header), view.button);
  gtk_box_append(GTK_BOX(box), header);

  view.list = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
  gtk_widget_set_name(view.list, ("status-" + name).c_str());
  Name(view.list, title);
  gtk_box_append(GTK_BOX(box), view.list);
  view.message = gtk_label_new("");
  gtk_widget_set_name(view.message, (name + "-message").c_str());
  gtk_label_set_xalign(GTK_LABEL(view.message), 0);
  gtk_label_set_wrap(GTK_LABEL(view.message), TRUE);
  gtk_widget_add_css_class(view.message, "dim-label");
  gtk_accessible_update_property(GTK_ACCESSIBLE(view.message), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                 (std::string(title) + " update").c_str(), -1);
  gtk_box_append(GTK_BOX(box), view.message);
  return box;
}

}  // namespace

// The record is handed to the scroller's destroy signal, which becomes its owner. views[0] and
// views[1] must match the Trays and Toners sections built here, and a single read fills both
// lists.
GtkWidget* BuildPrinterStatusPage(const PrinterStatusSource& source, double updateLimitSeconds) {
  auto* page = new Page;
  page->source = source;
  page->limit = updateLimitSeconds;
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 18);
  gtk_widget_set_margin_start(box, 12);
  gtk_widget_set_margin_end(box, 12);
  gtk_widget_set_margin_top(box, 12);
  gtk_widget_set_margin_bottom(box, 12);
  gtk_box_append(GTK_BOX(box), Section(*page, page->views[0], "Paper Trays", "trays"));
  gtk_box_append(GTK_BOX(box), Section(*page, page->views[1], "Toners", "toners"));
  const PrinterStatus status = Read(*page);
  for (SectionView& view : page->views) Fill(view, status);

  GtkWidget* scroller = gtk_scrolled_window_new();
  gtk_widget_set_name(scroller, "printer-status");
  // Long texts wrap within the page rather than widen it.
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_NEVER,
                                 GTK_POLICY_AUTOMATIC);
  gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scroller), box);
  g_signal_connect(scroller, "destroy", G_CALLBACK(OnDestroy), page);
  return scroller;
}

}  // namespace jp

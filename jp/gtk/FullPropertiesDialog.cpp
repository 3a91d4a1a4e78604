// The full-properties dialog on GTK 4: one page per group of the queue's PPD,
// each feature a row with the widget its kind needs, a search field over
// labels and keywords, OK and Cancel. The rules live in FeatureSheet; this
// file binds widgets to it. Texts from the PPD go into plain labels, never
// markup.
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "DialogModule.h"
#include "FeatureSheet.h"
#include "LocalPresets.h"
#include "PrinterStatusPage.h"
#include "WatermarkList.h"

// Gives the entry point C linkage and default visibility, so a loader can find
// TavroJP_RunFullProperties by its plain name even when the library hides its other symbols.
#define JP_GTK_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using jp::Feature;
using jp::FeatureKind;
using jp::FeatureSheet;

// What a choice menu greys: per choice, the reason it is forbidden now
// (empty: free), and the menu items bound at the moment, so that a change
// elsewhere reaches the open menu too.
struct ChoiceState {
  // Indexed by position in the menu, which is the order of the feature's choices. An empty entry,
  // or a position past the end, counts as free, so before the first ShowConstraints every item can
  // be chosen.
  std::vector<std::string> why;
  // Items are added on bind and removed on unbind. This lets ShowConstraints grey the items of a
  // menu that is already open without rebuilding it.
  std::vector<GtkListItem*> bound;
};

// One per feature on a built page, added by BuildPage and never removed. `feature` indexes the
// sheet's Features(), and `page` indexes Dialog::pages, which is also the group index.
struct Row {
  size_t feature;
  size_t page;
  GtkWidget* row;
  // For kSize this is the width spin button; the height spin button is reached through HeightOf.
  GtkWidget* control;
  GtkWidget* reason;                   // the line under the feature naming what forbids what
  // Shared with the two factory handlers of the row's menu. It is null for every kind but kChoice,
  // and ShowConstraints uses that to tell menus from switches.
  std::shared_ptr<ChoiceState> state;  // choices only
};

// Lives on the stack of TavroJP_RunFullProperties for the whole main loop. Each handler gets a raw
// pointer to it, so the window is destroyed before the Dialog goes out of scope.
struct Dialog {
  std::unique_ptr<FeatureSheet> sheet;
  std::unique_ptr<jp::WatermarkList> marks;
  GtkWidget* markList = nullptr;
  GtkWidget* markText = nullptr;
  GtkWidget* markSize = nullptr;
  GtkWidget* markAngle = nullptr;
  GtkWidget* preview = nullptr;
  jp::LocalPresets presets;
  std::vector<jp::ServerPreset> serverPresets;
  // May be empty. Then the Save/Apply/Delete row of the presets page is insensitive, and
  // StorePresets reports a failure.
  std::function<bool(const std::string&)> savePresets;
  GtkWidget* presetList = nullptr;
  GtkWidget* serverPresetList = nullptr;
  GtkWidget* presetName = nullptr;
  GtkWidget* window = nullptr;
  GtkWidget* stack = nullptr;
  // Also carries the search's no-match note, the watermark messages and the preset messages; each
  // new message replaces the last.
  GtkWidget* status = nullptr;  // why the last change was refused
  std::vector<Row> rows;
  // One scroller per group; a page's rows are made when it is first shown,
  // which keeps opening fast over PPDs of hundreds of features.
  std::vector<GtkWidget*> pages;
  // Runs parallel to pages and is set once BuildPage has filled that scroller, so each page is
  // built at most once.
  std::vector<bool> built;
  // The last search text. BuildPage applies it to rows made later, so a page built during a search
  // opens filtered.
  std::string query;
  // Set while widgets are shown the sheet's values: their change signals
  // are not the user's (an entry reports its text emptied on the way).
  bool syncing = false;
  // The nested loop run by TavroJP_RunFullProperties, which Finish quits. It is null before that
  // loop exists and after it ends, so Finish then only records the result.
  GMainLoop* loop = nullptr;
  // 0 for OK and 1 otherwise. It starts at 1 so that any way out other than OK discards the
  // changes.
  int result = 1;
};

// The value a widget shows goes to the sheet; a refused value marks the
// widget and keeps the sheet's.
struct Binding {
  // A fresh Binding is made for each signal connection. FreeBinding deletes it when the connection
  // goes, which happens when the widget is finalized.
  Dialog* dialog;
  size_t feature;
};

// Sets the accessible label that assistive tools announce; widgets whose visible text lies in a
// separate label need it.
void Name(GtkWidget* widget, const std::string& label) {
  gtk_accessible_update_property(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                 label.c_str(), -1);
}

// Adding or removing the "error" class twice changes nothing, so callers mark on every change
// without checking the previous state.
void Mark(GtkWidget* widget, bool ok) {
  if (ok) {
    gtk_widget_remove_css_class(widget, "error");
  } else {
    gtk_widget_add_css_class(widget, "error");
  }
}

// Integers are rounded to the nearest value, so 2.6 gives "3". Reals go through g_ascii_formatd,
// so the point is '.' in any locale: 0.25 gives "0.25" and 1000000 gives "1e+06".
std::string FormatNumber(double value, bool integer) {
  char text[64];
  if (integer) {
    g_snprintf(text, sizeof text, "%ld", static_cast<long>(std::lround(value)));
  } else {
    g_ascii_formatd(text, sizeof text, "%g", value);
  }
  return text;
}

// A menu item shows its choice greyed, unchoosable and with the reason as
// its tooltip while the constraints forbid it.
void ShowItem(GtkListItem* item, const ChoiceState& state) {
  GtkWidget* label = gtk_list_item_get_child(item);
  const guint at = gtk_list_item_get_position(item);
  // Example: with why = {"", R}, position 0 is free and position 1 is greyed with tooltip R;
  // position 2 is free because it lies past the end.
  const bool free = at >= state.why.size() || state.why[at].empty();
  gtk_widget_set_sensitive(label, free);
  // The item is made neither activatable nor selectable. Without this a click or the keyboard
  // could still pick an item whose label is only greyed.
  gtk_list_item_set_activatable(item, free);
  gtk_list_item_set_selectable(item, free);
  // A null tooltip clears a reason left over from an earlier bind, since list items are recycled
  // across positions.
  gtk_widget_set_tooltip_text(label, free ? nullptr : state.why[at].c_str());
}

// Runs once per recycled item and only makes the label; the text and the greying come at bind.
void OnItemSetup(GtkSignalListItemFactory*, GtkListItem* item, gpointer) {
  GtkWidget* label = gtk_label_new(nullptr);
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  gtk_list_item_set_child(item, label);
}

// `data` is the heap shared_ptr that ChoiceFactory allocated for this connection. The raw pointer
// stays valid while that connection lives.
ChoiceState* StateOf(gpointer data) {
  return static_cast<std::shared_ptr<ChoiceState>*>(data)->get();
}

void OnItemBind(GtkSignalListItemFactory*, GtkListItem* item, gpointer data) {
  ChoiceState* state = StateOf(data);
  GObject* choice = G_OBJECT(gtk_list_item_get_item(item));
  gtk_label_set_text(GTK_LABEL(gtk_list_item_get_child(item)),
                     choice ? gtk_string_object_get_string(GTK_STRING_OBJECT(choice)) : "");
  // Recorded so that a later ShowConstraints can regrey this item while it stays on screen.
  state->bound.push_back(item);
  ShowItem(item, *state);
}

void OnItemUnbind(GtkSignalListItemFactory*, GtkListItem* item, gpointer data) {
  ChoiceState* state = StateOf(data);
  // Removes every entry for this item, so a recycled item leaves no stale entry behind.
  state->bound.erase(std::remove(state->bound.begin(), state->bound.end(), item),
                     state->bound.end());
}

// The connection's destroy notify. Deleting the heap copy drops one hold on the state, and the
// state goes when the Row and both connections have let go.
void DropState(gpointer data, GClosure*) {
  delete static_cast<std::shared_ptr<ChoiceState>*>(data);
}

// The factory of a choice menu's list, bound to the row's state.
GtkListItemFactory* ChoiceFactory(const std::shared_ptr<ChoiceState>& state) {
  // Only "bind" and "unbind" need the state; "setup" gets no data.
  GtkListItemFactory* factory = gtk_signal_list_item_factory_new();
  g_signal_connect(factory, "setup", G_CALLBACK(OnItemSetup), nullptr);
  // Each handler holds the state alive as long as the factory lives.
  g_signal_connect_data(factory, "bind", G_CALLBACK(OnItemBind),
                        new std::shared_ptr<ChoiceState>(state), DropState, GConnectFlags(0));
  g_signal_connect_data(factory, "unbind", G_CALLBACK(OnItemUnbind),
                        new std::shared_ptr<ChoiceState>(state), DropState, GConnectFlags(0));
  // The caller gets the factory's only reference; MakeControl drops it once the drop-down holds
  // its own.
  return factory;
}

// The rows of the page in view show again which of their choices the
// constraints forbid, and why; run after each change the sheet took and
// when a page comes into view. Only the page in view: the reasons cost a
// search of the constraints each, too much for hundreds of features within
// one frame.
void ShowConstraints(Dialog& d) {
  // Rows on other pages are skipped. OnPageShown calls this again when a page comes into view, so
  // those rows catch up then.
  GtkWidget* inView = gtk_stack_get_visible_child(GTK_STACK(d.stack));
  for (Row& r : d.rows) {
    // Rows whose page index falls outside pages are skipped as well.
    if (r.page >= d.pages.size() || d.pages[r.page] != inView) continue;
    const Feature& f = d.sheet->Features()[r.feature];
    if (f.kind != FeatureKind::kChoice && f.kind != FeatureKind::kToggle) continue;
    // Blocked leaves out the current value, so a feature whose current choice is itself forbidden
    // shows no line for it.
    const std::vector<jp::BlockedChoice> blocked = d.sheet->Blocked(r.feature);
    std::string line;
    for (const jp::BlockedChoice& b : blocked) {
      // Switch states show as On/Off, and a choice keyword is replaced by its label in the loop
      // below. Example: one blocked "True" with reason R gives "Unavailable: On (R)"; two entries
      // give "Unavailable: A (R1); B (R2)".
      std::string shown = b.value == "True" ? "On" : b.value == "False" ? "Off" : b.value;
      for (const jp::FeatureChoice& c : f.choices)
        if (c.keyword == b.value) shown = c.label;
      line += (line.empty() ? "Unavailable: " : "; ") + shown + " (" + b.reason + ")";
    }
    // The label is compared before it is set, to avoid relayout when nothing changed. The line is
    // shown only while it is non-empty.
    if (line != gtk_label_get_text(GTK_LABEL(r.reason))) {
      gtk_label_set_text(GTK_LABEL(r.reason), line.c_str());
      gtk_widget_set_visible(r.reason, !line.empty());
    }
    if (r.state) {
      // Sized to the choices, so positions match the drop-down list that MakeControl built from
      // the same vector.
      std::vector<std::string> why(f.choices.size());
      for (const jp::BlockedChoice& b : blocked)
        for (size_t i = 0; i < f.choices.size(); ++i)
          if (f.choices[i].keyword == b.value) why[i] = b.reason;
      // Bound items are redrawn only when some reason changed.
      if (why != r.state->why) {
        r.state->why = std::move(why);
        for (GtkListItem* item : r.state->bound) ShowItem(item, *r.state);
      }
    } else if (!f.readOnly) {
      // A switch whose other state is forbidden cannot be flipped.
      gtk_widget_set_sensitive(r.control, blocked.empty());
      // The tooltip repeats the whole line, so the reason can be read while the switch is
      // insensitive. Read-only switches are left insensitive as MakeControl made them.
      gtk_widget_set_tooltip_text(r.control, blocked.empty() ? nullptr : line.c_str());
    }
  }
}

// The custom print size's two spin buttons: the width is the row's control
// and holds the height.
GtkWidget* HeightOf(GtkWidget* width) {
  // Only the width carries "height" data. On the height spin button this returns null, and OnSize
  // relies on that to tell the two apart.
  return static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(width), "height"));
}

// The custom print size shows the sheet's size, and can be typed only while
// the print size is Custom; run after each change of the print size.
void ShowSizes(Dialog& d) {
  // gtk_spin_button_set_value emits value-changed, and syncing makes OnSize ignore it. The
  // previous flag is restored rather than cleared, so an outer sync stays in force.
  const bool wasSyncing = std::exchange(d.syncing, true);
  for (const Row& r : d.rows) {
    const Feature& f = d.sheet->Features()[r.feature];
    if (f.kind != FeatureKind::kSize) continue;
    GtkWidget* height = HeightOf(r.control);
    double w = 0, h = 0;
    // Put aside, it shows what Custom would start with.
    if (FeatureSheet::ParseSize(f.value, &w, &h) ||
        FeatureSheet::ParseSize(d.sheet->StartingSize(), &w, &h)) {
      gtk_spin_button_set_value(GTK_SPIN_BUTTON(r.control), w);
      gtk_spin_button_set_value(GTK_SPIN_BUTTON(height), h);
    }
    // Worked out again on each call, because a change of the print size can switch Custom on or
    // off.
    const bool usable = !f.readOnly && d.sheet->SizeInUse();
    gtk_widget_set_sensitive(r.control, usable);
    gtk_widget_set_sensitive(height, usable);
    // The error marks are cleared because both buttons now show the sheet's own size.
    Mark(r.control, true);
    Mark(height, true);
  }
  d.syncing = wasSyncing;
}

// A refused choice goes back to the sheet's value, and the reason shows.
void Refused(Dialog& d, const Feature& f, const std::string& shown, const std::string& why) {
  // Example: label L, shown S and reason R give "L: S R". OnChoice and OnToggle put their widget
  // back before they call this.
  const std::string text = f.label + ": " + shown + " " + why;
  gtk_label_set_text(GTK_LABEL(d.status), text.c_str());
}

void OnChoice(GObject* object, GParamSpec*, gpointer data) {
  auto* b = static_cast<Binding*>(data);
  Dialog& d = *b->dialog;
  // Signals raised while the sheet's values are being shown are not the user's.
  if (d.syncing) return;
  const Feature& f = d.sheet->Features()[b->feature];
  const guint at = gtk_drop_down_get_selected(GTK_DROP_DOWN(object));
  // Nothing happens for a position outside the choices or for the current keyword. That also stops
  // the echo when the widget is put back below.
  if (at >= f.choices.size() || f.choices[at].keyword == f.value) return;
  std::string why;
  if (d.sheet->Set(b->feature, f.choices[at].keyword, &why)) {
    gtk_label_set_text(GTK_LABEL(d.status), "");
    // The new value can free or forbid choices elsewhere, and it may be the print size that the
    // custom size follows, so both views are refreshed.
    ShowConstraints(d);
    ShowSizes(d);
    return;
  }
  // Taken before the selection is reset.
  const std::string shown = f.choices[at].label;
  for (guint i = 0; i < f.choices.size(); ++i) {
    // Resetting fires notify::selected again; that call finds the sheet's keyword and returns at
    // the check above.
    if (f.choices[i].keyword == f.value) gtk_drop_down_set_selected(GTK_DROP_DOWN(object), i);
  }
  Refused(d, f, shown, why);
}

void OnToggle(GtkCheckButton* button, gpointer data) {
  auto* b = static_cast<Binding*>(data);
  Dialog& d = *b->dialog;
  if (d.syncing) return;
  const Feature& f = d.sheet->Features()[b->feature];
  // Switches speak "True"/"False" to the sheet, and MakeControl reads back the same strings.
  const std::string value = gtk_check_button_get_active(button) ? "True" : "False";
  if (value == f.value) return;
  std::string why;
  if (d.sheet->Set(b->feature, value, &why)) {
    gtk_label_set_text(GTK_LABEL(d.status), "");
    ShowConstraints(d);
    return;
  }
  // This fires "toggled" again, which returns at the equality check because the state now matches
  // the sheet.
  gtk_check_button_set_active(button, f.value == "True");
  Refused(d, f, value == "True" ? "on" : "off", why);
}

void OnSpin(GtkSpinButton* spin, gpointer data) {
  auto* b = static_cast<Binding*>(data);
  if (b->dialog->syncing) return;
  const Feature& f = b->dialog->sheet->Features()[b->feature];
  // Example: an integer spin at 3.0 sends "3", and a real one at 0.25 sends "0.25".
  const std::string text =
      FormatNumber(gtk_spin_button_get_value(spin), f.kind == FeatureKind::kInteger);
  // A refusal only marks the spin button in red. No reason is written to the status line here.
  Mark(GTK_WIDGET(spin), b->dialog->sheet->Set(b->feature, text));
}

void OnSize(GtkSpinButton* spin, gpointer data) {
  auto* b = static_cast<Binding*>(data);
  Dialog& d = *b->dialog;
  if (d.syncing) return;
  const Feature& f = d.sheet->Features()[b->feature];
  // Both spin buttons carry the same binding; the width holds the height.
  GtkWidget* width = HeightOf(GTK_WIDGET(spin)) ? GTK_WIDGET(spin) : nullptr;
  if (!width) width = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(spin), "width"));
  GtkWidget* height = width ? HeightOf(width) : nullptr;
  // Without both halves of the pair there is no size to send.
  if (!height) return;
  // Both halves are always sent together, so a change to either one sets the whole "W H" value.
  const std::string size =
      FeatureSheet::FormatSize(gtk_spin_button_get_value(GTK_SPIN_BUTTON(width)),
                               gtk_spin_button_get_value(GTK_SPIN_BUTTON(height)));
  std::string why;
  // Only the spin button the user moved is marked, so its partner keeps whatever mark it had.
  const bool taken = d.sheet->Set(b->feature, size, &why);
  Mark(GTK_WIDGET(spin), taken);
  if (!taken) Refused(d, f, size, why);
}

void OnText(GtkEditable* editable, gpointer data) {
  auto* b = static_cast<Binding*>(data);
  Dialog& d = *b->dialog;
  if (d.syncing) return;
  std::string why;
  // Each keystroke goes to the sheet. A note longer than its limit is refused while the field
  // keeps the typed text.
  const bool taken = d.sheet->Set(b->feature, gtk_editable_get_text(editable), &why);
  Mark(GTK_WIDGET(editable), taken);
  // The sheet keeps its last text the note takes; the field says why not this one.
  const Feature& f = d.sheet->Features()[b->feature];
  gtk_label_set_text(GTK_LABEL(d.status), taken ? "" : (f.label + ": " + why).c_str());
}

// The destroy notify that pairs with each `new Binding` in MakeControl.
void FreeBinding(gpointer data, GClosure*) {
  delete static_cast<Binding*>(data);
}

// Builds the widget a feature's kind needs and connects its handler with a Binding of its own. The
// widget is named "feature:<key>" and made insensitive when the feature is locked. kSize returns
// early, because it names both spin buttons itself and its sensitivity also depends on SizeInUse.
GtkWidget* MakeControl(Dialog& d, size_t index, const std::shared_ptr<ChoiceState>& state) {
  const Feature& f = d.sheet->Features()[index];
  GtkWidget* control = nullptr;
  // Captures `control` by reference, so it connects whichever widget has been assigned by the time
  // it is called.
  auto connect = [&](const char* signal, GCallback callback) {
    g_signal_connect_data(control, signal, callback, new Binding{&d, index}, FreeBinding,
                          GConnectFlags(0));
  };
  switch (f.kind) {
    case FeatureKind::kChoice: {
      std::vector<const char*> labels;
      // Stays invalid when the value matches no choice, which leaves the drop-down's own initial
      // selection in place.
      guint selected = GTK_INVALID_LIST_POSITION;
      for (size_t i = 0; i < f.choices.size(); ++i) {
        labels.push_back(f.choices[i].label.c_str());
        if (f.choices[i].keyword == f.value) selected = static_cast<guint>(i);
      }
      // gtk_drop_down_new_from_strings expects a null-terminated array. The pointers point into
      // the feature's choice labels.
      labels.push_back(nullptr);
      control = gtk_drop_down_new_from_strings(labels.data());
      // Selected before the handler is connected, so the initial value never reaches OnChoice. The
      // switch and the spin buttons below follow the same order.
      if (selected != GTK_INVALID_LIST_POSITION)
        gtk_drop_down_set_selected(GTK_DROP_DOWN(control), selected);
      GtkListItemFactory* factory = ChoiceFactory(state);
      gtk_drop_down_set_list_factory(GTK_DROP_DOWN(control), factory);
      // The drop-down keeps its own reference, so the one from ChoiceFactory is dropped here.
      g_object_unref(factory);
      connect("notify::selected", G_CALLBACK(OnChoice));
      break;
    }
    case FeatureKind::kToggle:
      control = gtk_check_button_new();
      gtk_check_button_set_active(GTK_CHECK_BUTTON(control), f.value == "True");
      connect("toggled", G_CALLBACK(OnToggle));
      break;
    case FeatureKind::kInteger:
    case FeatureKind::kReal: {
      const bool integer = f.kind == FeatureKind::kInteger;
      const double step = integer ? 1.0 : 0.1;
      // When the PPD gives no range above its minimum, the top becomes min + step, so the range is
      // never empty. Example: an integer with min 0 and max 0 gets 0..1.
      control = gtk_spin_button_new_with_range(f.min, f.max > f.min ? f.max : f.min + step, step);
      gtk_spin_button_set_digits(GTK_SPIN_BUTTON(control), integer ? 0 : 2);
      // g_ascii_strtod reads the value with '.' whatever the locale. Text that does not parse
      // gives 0, which the spin button keeps within its range.
      gtk_spin_button_set_value(GTK_SPIN_BUTTON(control), g_ascii_strtod(f.value.c_str(), nullptr));
      connect("value-changed", G_CALLBACK(OnSpin));
      break;
    }
    case FeatureKind::kSize: {
      // Width × height in points, the unit the PPD gives its limits in.
      double w = f.min, h = f.minHeight;
      if (!FeatureSheet::ParseSize(f.value, &w, &h))
        FeatureSheet::ParseSize(d.sheet->StartingSize(), &w, &h);
      control = gtk_spin_button_new_with_range(f.min, f.max, 1);
      GtkWidget* height = gtk_spin_button_new_with_range(f.minHeight, f.maxHeight, 1);
      gtk_spin_button_set_value(GTK_SPIN_BUTTON(control), w);
      gtk_spin_button_set_value(GTK_SPIN_BUTTON(height), h);
      // The height gets a name of its own beside the width's "feature:<key>", so it can be found
      // by name.
      gtk_widget_set_name(height, ("feature:" + f.key + ":height").c_str());
      // The width and height point at each other, and HeightOf and OnSize depend on both links.
      g_object_set_data(G_OBJECT(control), "height", height);
      g_object_set_data(G_OBJECT(height), "width", control);
      Name(height, f.label + " height (points)");
      connect("value-changed", G_CALLBACK(OnSize));
      // The height gets its own Binding with the same feature index, so either spin button sets
      // the same feature.
      g_signal_connect_data(height, "value-changed", G_CALLBACK(OnSize), new Binding{&d, index},
                            FreeBinding, GConnectFlags(0));
      // Both spin buttons are sensitive only while the feature is unlocked and Custom is the
      // chosen print size. ShowSizes keeps this current after later changes.
      const bool usable = !f.readOnly && d.sheet->SizeInUse();
      gtk_widget_set_sensitive(height, usable);
      gtk_widget_set_name(control, ("feature:" + f.key).c_str());
      gtk_widget_set_sensitive(control, usable);
      Name(control, f.label + " width (points)");
      return control;
    }
    case FeatureKind::kNote:
    case FeatureKind::kText:
      control = gtk_entry_new();
      gtk_editable_set_text(GTK_EDITABLE(control), f.value.c_str());
      // A limit of 0 means none, so the entry is left unlimited.
      if (f.maxLength > 0)
        gtk_entry_set_max_length(GTK_ENTRY(control), static_cast<int>(f.maxLength));
      // Typed characters are hidden for a note typed blind.
      if (f.secret) gtk_entry_set_visibility(GTK_ENTRY(control), FALSE);
      connect("changed", G_CALLBACK(OnText));
      break;
  }
  // The shared tail for every kind that did not return early.
  gtk_widget_set_name(control, ("feature:" + f.key).c_str());
  gtk_widget_set_sensitive(control, !f.readOnly);
  Name(control, f.label);
  return control;
}

void ApplySearch(Dialog& d) {
  // Only rows of built pages exist. Unbuilt pages are counted from the sheet's groups in OnSearch.
  for (const Row& r : d.rows)
    gtk_widget_set_visible(r.row, FeatureSheet::Matches(d.sheet->Features()[r.feature], d.query));
}

// The search reaches every page, built or not: each page's title counts its
// matches, and when the page in view holds none the first page that does
// comes into view (and is built then).
void OnSearch(GtkSearchEntry* entry, gpointer data) {
  auto* d = static_cast<Dialog*>(data);
  d->query = gtk_editable_get_text(GTK_EDITABLE(entry));
  ApplySearch(*d);
  GtkWidget* shown = gtk_stack_get_visible_child(GTK_STACK(d->stack));
  long first = -1;
  bool shownMatches = false;
  size_t total = 0;
  for (size_t page = 0; page < d->pages.size(); ++page) {
    const jp::FeatureGroup& group = d->sheet->Groups()[page];
    size_t count = 0;
    // Counted from the sheet's groups rather than from rows, so unbuilt pages count too.
    for (size_t index : group.features)
      count += FeatureSheet::Matches(d->sheet->Features()[index], d->query);
    total += count;
    // Remembers the first page with a match as the page to jump to.
    if (count > 0 && first < 0) first = static_cast<long>(page);
    if (count > 0 && d->pages[page] == shown) shownMatches = true;
    // Example: a group "G" with 3 matches is titled "G (3)" while a query is typed, and plain "G"
    // once the query is empty.
    const std::string title =
        d->query.empty() ? group.label : group.label + " (" + std::to_string(count) + ")";
    // pages[i] belongs to group i because Build adds one scroller per group in that order.
    gtk_stack_page_set_title(gtk_stack_get_page(GTK_STACK(d->stack), d->pages[page]),
                             title.c_str());
  }
  // Changing the page fires notify::visible-child, and OnPageShown then builds the page if it is
  // still unbuilt.
  if (!d->query.empty() && !shownMatches && first >= 0)
    gtk_stack_set_visible_child(GTK_STACK(d->stack), d->pages[static_cast<size_t>(first)]);
  gtk_label_set_text(GTK_LABEL(d->status),
                     d->query.empty() || total > 0 ? "" : "No feature matches the search");
}

void BuildPage(Dialog& d, size_t page) {
  // Guards against a page index past the groups and against building a page twice.
  if (page >= d.pages.size() || d.built[page]) return;
  // Set before the rows are made, so a call back into this function while building does nothing.
  d.built[page] = true;
  const jp::FeatureGroup& group = d.sheet->Groups()[page];
  GtkWidget* list = gtk_list_box_new();
  gtk_list_box_set_selection_mode(GTK_LIST_BOX(list), GTK_SELECTION_NONE);
  Name(list, group.label);
  for (size_t index : group.features) {
    const Feature& f = d.sheet->Features()[index];
    GtkWidget* line = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
    gtk_widget_set_margin_start(line, 6);
    gtk_widget_set_margin_end(line, 6);
    gtk_widget_set_margin_top(line, 3);
    gtk_widget_set_margin_bottom(line, 3);
    GtkWidget* label = gtk_label_new(f.label.c_str());
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    gtk_widget_set_hexpand(label, TRUE);
    gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
    // Only menus carry a ChoiceState, which the menu's factory and the Row share.
    auto state = f.kind == FeatureKind::kChoice ? std::make_shared<ChoiceState>() : nullptr;
    GtkWidget* control = MakeControl(d, index, state);
    // The label's mnemonic moves focus to the control, and the label also gives the control its
    // accessible relation.
    gtk_label_set_mnemonic_widget(GTK_LABEL(label), control);
    gtk_box_append(GTK_BOX(line), label);
    gtk_box_append(GTK_BOX(line), control);
    if (f.kind == FeatureKind::kSize) {
      // MakeControl made the height with the width; it follows "×".
      GtkWidget* height = HeightOf(control);
      gtk_box_append(GTK_BOX(line), gtk_label_new("×"));
      gtk_box_append(GTK_BOX(line), height);
      // The size row reads "label width × height pt".
      gtk_box_append(GTK_BOX(line), gtk_label_new("pt"));
    }
    // Under the feature: which of its choices are forbidden now, and by what.
    GtkWidget* reason = gtk_label_new("");
    gtk_widget_set_name(reason, ("constraint:" + f.key).c_str());
    gtk_label_set_xalign(GTK_LABEL(reason), 0);
    gtk_label_set_wrap(GTK_LABEL(reason), TRUE);
    gtk_widget_add_css_class(reason, "dim-label");
    gtk_widget_set_margin_start(reason, 6);
    gtk_widget_set_margin_bottom(reason, 3);
    gtk_widget_set_visible(reason, FALSE);
    GtkWidget* rowBox = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_append(GTK_BOX(rowBox), line);
    gtk_box_append(GTK_BOX(rowBox), reason);
    gtk_list_box_append(GTK_LIST_BOX(list), rowBox);
    // The list box wraps rowBox in a GtkListBoxRow, and that parent is kept so ApplySearch hides
    // the whole row.
    d.rows.push_back({index, page, gtk_widget_get_parent(rowBox), control, reason, state});
  }
  gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(d.pages[page]), list);
  // Applies the current query to the new rows.
  ApplySearch(d);
  // Greys the new rows only while this page is the one in view. Otherwise OnPageShown does it when
  // the page comes up.
  ShowConstraints(d);
}

// Pages that are not groups, such as watermarks, presets or status, match no entry of pages and
// change nothing.
void OnPageShown(GObject* stack, GParamSpec*, gpointer data) {
  auto* d = static_cast<Dialog*>(data);
  GtkWidget* shown = gtk_stack_get_visible_child(GTK_STACK(stack));
  for (size_t i = 0; i < d->pages.size(); ++i) {
    if (d->pages[i] != shown) continue;
    if (d->built[i]) {
      // Catches up with changes made while the page was out of view, since ShowConstraints skips
      // pages that are not in view.
      ShowConstraints(*d);  // what changed while the page was out of view
    } else {
      BuildPage(*d, i);
    }
  }
}

// OK, Cancel, the window's close request and Escape all end here. The check on the loop makes a
// second call only overwrite the result.
void Finish(Dialog* d, int result) {
  d->result = result;
  if (d->loop && g_main_loop_is_running(d->loop)) g_main_loop_quit(d->loop);
}

void OnOk(GtkButton*, gpointer data) {
  Finish(static_cast<Dialog*>(data), 0);
}
void OnCancel(GtkButton*, gpointer data) {
  Finish(static_cast<Dialog*>(data), 1);
}
gboolean OnClose(GtkWindow*, gpointer data) {
  Finish(static_cast<Dialog*>(data), 1);
  // Also records a cancel.
  return TRUE;  // the dialog is destroyed by its runner
}

// ------------------------------------------------------------ watermarks

int SelectedMark(Dialog& d) {
  GtkListBoxRow* row = gtk_list_box_get_selected_row(GTK_LIST_BOX(d.markList));
  // The row index is also the index into marks->Marks(), because FillMarkList appends the rows in
  // that order.
  return row ? gtk_list_box_row_get_index(row) : -1;
}

// The look the fields show; the selected mark's font is kept.
jp::WatermarkLook FieldsLook(Dialog& d) {
  // With no mark selected, the look starts from the defaults of WatermarkLook.
  jp::WatermarkLook look;
  const int at = SelectedMark(d);
  if (at >= 0) look = jp::WatermarkList::Read(d.marks->Marks()[static_cast<size_t>(at)].second);
  look.text = gtk_editable_get_text(GTK_EDITABLE(d.markText));
  look.size = gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(d.markSize));
  look.angle = gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(d.markAngle));
  return look;
}

// The preview reads the description back as the page resource does, on a
// page of the drawing's proportions (A4 upright).
void DrawPreview(GtkDrawingArea*, cairo_t* cr, int width, int height, gpointer data) {
  auto* d = static_cast<Dialog*>(data);
  // The page fits within the area less a 4 px margin on each side, at 210:297. Example: a 228×308
  // area gives a height of min(300, 311.1) = 300, a width of 212.1 and x0 of about 7.9.
  const double pageH = std::min(height - 8.0, (width - 8.0) * 297.0 / 210.0);
  const double pageW = pageH * 210.0 / 297.0;
  const double x0 = (width - pageW) / 2, y0 = 4;
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_rectangle(cr, x0, y0, pageW, pageH);
  cairo_fill_preserve(cr);
  cairo_set_source_rgb(cr, 0.6, 0.6, 0.6);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  const int at = SelectedMark(*d);
  // The preview draws the selected mark as stored, not the unsaved fields; with no selection only
  // the blank page shows.
  if (at < 0) return;
  const jp::WatermarkLook look =
      jp::WatermarkList::Read(d->marks->Marks()[static_cast<size_t>(at)].second);
  // Maps points to pixels. Example: on a page 212 px wide, a size of 72 draws at about 25.7 px.
  const double scale = pageW / 595.0;  // points of an A4 page
  PangoLayout* layout = pango_cairo_create_layout(cr);
  pango_layout_set_text(layout, look.text.c_str(), -1);
  PangoFontDescription* font = pango_font_description_from_string("Sans");
  // An absolute size is in device units times PANGO_SCALE.
  pango_font_description_set_absolute_size(font, look.size * scale * PANGO_SCALE);
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);
  int tw = 0, th = 0;
  pango_layout_get_pixel_size(layout, &tw, &th);
  cairo_save(cr);
  cairo_translate(cr, x0 + pageW / 2, y0 + pageH / 2);
  // Cairo's y axis points down, so the angle is negated to make a positive angle turn
  // counter-clockwise on screen.
  cairo_rotate(cr, -look.angle * G_PI / 180.0);
  // The gray is divided by 255, so 0 draws black and 255 draws white.
  const double gray = look.gray / 255.0;
  cairo_set_source_rgb(cr, gray, gray, gray);
  // Moves to minus half the text's pixel size, which centres the text on the page centre before
  // and after rotation.
  cairo_move_to(cr, -tw / 2.0, -th / 2.0);
  pango_cairo_show_layout(cr, layout);
  cairo_restore(cr);
  g_object_unref(layout);
}

void FillMarkList(Dialog& d, int select) {
  // Every row is removed and the list rebuilt from Marks(), which keeps row indexes equal to mark
  // indexes.
  while (GtkWidget* child = gtk_widget_get_first_child(d.markList))
    gtk_list_box_remove(GTK_LIST_BOX(d.markList), child);
  for (const auto& [id, description] : d.marks->Marks()) {
    GtkWidget* label = gtk_label_new(jp::WatermarkList::Read(description).text.c_str());
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    gtk_list_box_append(GTK_LIST_BOX(d.markList), label);
  }
  // Selecting a row fires row-selected, which fills the fields from that mark. With -1 nothing is
  // selected and the fields keep their text.
  if (select >= 0)
    gtk_list_box_select_row(GTK_LIST_BOX(d.markList),
                            gtk_list_box_get_row_at_index(GTK_LIST_BOX(d.markList), select));
  gtk_widget_queue_draw(d.preview);
}

// On deselection the row is null, so the fields stay as they are while the preview is redrawn.
void OnMarkSelected(GtkListBox*, GtkListBoxRow* row, gpointer data) {
  auto* d = static_cast<Dialog*>(data);
  if (row) {
    const jp::WatermarkLook look = jp::WatermarkList::Read(
        d->marks->Marks()[static_cast<size_t>(gtk_list_box_row_get_index(row))].second);
    gtk_editable_set_text(GTK_EDITABLE(d->markText), look.text.c_str());
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(d->markSize), look.size);
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(d->markAngle), look.angle);
  }
  gtk_widget_queue_draw(d->preview);
}

void OnMarkAdd(GtkButton*, gpointer data) {
  auto* d = static_cast<Dialog*>(data);
  jp::WatermarkLook look = FieldsLook(*d);
  // A new mark always gets this font, while a mark that is changed keeps its own font through
  // FieldsLook.
  look.font = "Helvetica";
  std::string why;
  if (!d->marks->Add(look, &why)) {
    gtk_label_set_text(GTK_LABEL(d->status), ("Watermark: " + why).c_str());
    return;
  }
  // The new mark is the last one, and it is selected.
  FillMarkList(*d, static_cast<int>(d->marks->Size()) - 1);
}

void OnMarkChange(GtkButton*, gpointer data) {
  auto* d = static_cast<Dialog*>(data);
  const int at = SelectedMark(*d);
  std::string why;
  // With no selection, Edit is not tried and the status line says none is chosen.
  if (at < 0 || !d->marks->Edit(static_cast<size_t>(at), FieldsLook(*d), &why)) {
    gtk_label_set_text(GTK_LABEL(d->status),
                       ("Watermark: " + (at < 0 ? std::string("none chosen") : why)).c_str());
    return;
  }
  FillMarkList(*d, at);
}

void OnMarkRemove(GtkButton*, gpointer data) {
  auto* d = static_cast<Dialog*>(data);
  const int at = SelectedMark(*d);
  // The list is refilled only when Remove succeeds, and it is left with no selection.
  if (at >= 0 && d->marks->Remove(static_cast<size_t>(at))) FillMarkList(*d, -1);
}

GtkWidget* Button(const char* mnemonic, const char* name, GCallback callback, Dialog& d) {
  GtkWidget* button = gtk_button_new_with_mnemonic(mnemonic);
  gtk_widget_set_name(button, name);
  // Every button made here gets the Dialog as its handler data.
  g_signal_connect(button, "clicked", callback, &d);
  return button;
}

GtkWidget* Labelled(const char* text, GtkWidget* control) {
  GtkWidget* line = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  GtkWidget* label = gtk_label_new_with_mnemonic(text);
  gtk_label_set_mnemonic_widget(GTK_LABEL(label), control);
  // The control takes the spare width, and the mnemonic label moves focus to it.
  gtk_widget_set_hexpand(control, TRUE);
  gtk_box_append(GTK_BOX(line), label);
  gtk_box_append(GTK_BOX(line), control);
  return line;
}

GtkWidget* BuildWatermarksPage(Dialog& d) {
  GtkWidget* page = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
  gtk_widget_set_name(page, "watermarks");
  GtkWidget* left = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
  gtk_widget_set_size_request(left, 260, -1);
  gtk_widget_set_hexpand(left, FALSE);
  d.markList = gtk_list_box_new();
  gtk_widget_set_name(d.markList, "watermark-list");
  Name(d.markList, "Watermarks");
  g_signal_connect(d.markList, "row-selected", G_CALLBACK(OnMarkSelected), &d);
  GtkWidget* scroller = gtk_scrolled_window_new();
  gtk_widget_set_vexpand(scroller, TRUE);
  gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scroller), d.markList);
  gtk_box_append(GTK_BOX(left), scroller);

  d.markText = gtk_entry_new();
  gtk_widget_set_name(d.markText, "watermark-text");
  Name(d.markText, "Watermark text");
  // The text field takes at most 200 characters. The size runs from 6 to 500 (default 72) and the
  // angle from -360 to 360 (default 45).
  gtk_entry_set_max_length(GTK_ENTRY(d.markText), 200);
  d.markSize = gtk_spin_button_new_with_range(6, 500, 1);
  gtk_widget_set_name(d.markSize, "watermark-size");
  Name(d.markSize, "Font size");
  gtk_spin_button_set_value(GTK_SPIN_BUTTON(d.markSize), 72);
  d.markAngle = gtk_spin_button_new_with_range(-360, 360, 1);
  gtk_widget_set_name(d.markAngle, "watermark-angle");
  Name(d.markAngle, "Angle");
  gtk_spin_button_set_value(GTK_SPIN_BUTTON(d.markAngle), 45);
  gtk_box_append(GTK_BOX(left), Labelled("_Text", d.markText));
  gtk_box_append(GTK_BOX(left), Labelled("_Size", d.markSize));
  gtk_box_append(GTK_BOX(left), Labelled("_Angle", d.markAngle));
  GtkWidget* actions = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  gtk_box_append(GTK_BOX(actions), Button("A_dd", "watermark-add", G_CALLBACK(OnMarkAdd), d));
  gtk_box_append(GTK_BOX(actions),
                 Button("C_hange", "watermark-change", G_CALLBACK(OnMarkChange), d));
  gtk_box_append(GTK_BOX(actions),
                 Button("_Delete", "watermark-delete", G_CALLBACK(OnMarkRemove), d));
  gtk_box_append(GTK_BOX(left), actions);
  gtk_box_append(GTK_BOX(page), left);

  d.preview = gtk_drawing_area_new();
  gtk_widget_set_name(d.preview, "watermark-preview");
  gtk_widget_set_size_request(d.preview, 220, 300);
  gtk_widget_set_hexpand(d.preview, TRUE);
  gtk_accessible_update_property(GTK_ACCESSIBLE(d.preview), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                 "Watermark preview", -1);
  gtk_drawing_area_set_draw_func(GTK_DRAWING_AREA(d.preview), DrawPreview, &d, nullptr);
  gtk_box_append(GTK_BOX(page), d.preview);
  // Selects the first mark when there is one, which fills the fields through OnMarkSelected.
  FillMarkList(d, d.marks->Size() > 0 ? 0 : -1);
  return page;
}

// ------------------------------------------------------------ local presets

void FillPresetList(Dialog& d) {
  while (GtkWidget* child = gtk_widget_get_first_child(d.presetList))
    gtk_list_box_remove(GTK_LIST_BOX(d.presetList), child);
  // Rows are appended in the order of All(), and SelectedPreset relies on that order.
  for (const jp::LocalPreset& p : d.presets.All()) {
    GtkWidget* label = gtk_label_new(p.name.c_str());
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    gtk_list_box_append(GTK_LIST_BOX(d.presetList), label);
  }
}

const jp::LocalPreset* SelectedPreset(Dialog& d) {
  GtkListBoxRow* row = gtk_list_box_get_selected_row(GTK_LIST_BOX(d.presetList));
  const int at = row ? gtk_list_box_row_get_index(row) : -1;
  // The pointer points into presets.All() and is valid only until the list changes. OnPresetDelete
  // copies the name before it removes the preset.
  return at >= 0 && static_cast<size_t>(at) < d.presets.All().size()
             ? &d.presets.All()[static_cast<size_t>(at)]
             : nullptr;
}

void Say(Dialog& d, const std::string& text) {
  gtk_label_set_text(GTK_LABEL(d.status), text.c_str());
}

// The widgets of every built page show the sheet's values again.
void ShowSheetValues(Dialog& d) {
  // Set so that putting the sheet's values into the widgets does not feed back into Set.
  d.syncing = true;
  for (const Row& r : d.rows) {
    const Feature& f = d.sheet->Features()[r.feature];
    switch (f.kind) {
      case FeatureKind::kChoice:
        for (guint i = 0; i < f.choices.size(); ++i)
          if (f.choices[i].keyword == f.value)
            gtk_drop_down_set_selected(GTK_DROP_DOWN(r.control), i);
        break;
      case FeatureKind::kToggle:
        gtk_check_button_set_active(GTK_CHECK_BUTTON(r.control), f.value == "True");
        break;
      case FeatureKind::kInteger:
      case FeatureKind::kReal:
        gtk_spin_button_set_value(GTK_SPIN_BUTTON(r.control),
                                  g_ascii_strtod(f.value.c_str(), nullptr));
        break;
      case FeatureKind::kSize:
        // Sizes are left to ShowSizes, which also sets their sensitivity.
        break;  // below
      // Covers the text and note entries.
      default:
        gtk_editable_set_text(GTK_EDITABLE(r.control), f.value.c_str());
        break;
    }
  }
  d.syncing = false;
  ShowSizes(d);
  // Only the page in view is greyed again now; the others catch up in OnPageShown.
  ShowConstraints(d);
}

bool StorePresets(Dialog& d) {
  // The whole local list is serialized and handed to the callback. Failure comes from a missing
  // callback or from one that returns false. The in-memory list has changed either way.
  if (d.savePresets && d.savePresets(d.presets.Serialize())) return true;
  Say(d, "Presets: the printer's queue did not take them");
  return false;
}

void OnPresetSave(GtkButton*, gpointer data) {
  auto* d = static_cast<Dialog*>(data);
  const std::string name = gtk_editable_get_text(GTK_EDITABLE(d->presetName));
  // Saves the sheet's current pairs under the typed name, stamped with the current time.
  if (!d->presets.Save(name, d->sheet->Values(), jp::PresetStamp(std::time(nullptr)))) {
    Say(*d, "Presets: give a name of up to 64 characters (at most 64 presets)");
    return;
  }
  FillPresetList(*d);
  if (StorePresets(*d)) Say(*d, "Preset \"" + name + "\" saved");
}

void OnPresetApply(GtkButton*, gpointer data) {
  auto* d = static_cast<Dialog*>(data);
  const jp::LocalPreset* preset = SelectedPreset(*d);
  if (!preset) return Say(*d, "Presets: choose one first");
  // The preset changes the sheet directly, not through the widgets, so ShowSheetValues brings
  // every built page up to date.
  const jp::PresetOutcome outcome = jp::ApplyLocalPreset(*preset, *d->sheet);
  ShowSheetValues(*d);
  Say(*d, outcome.Describe(preset->name));
}

void OnServerPresetApply(GtkButton*, gpointer data) {
  auto* d = static_cast<Dialog*>(data);
  GtkListBoxRow* row = gtk_list_box_get_selected_row(GTK_LIST_BOX(d->serverPresetList));
  const int at = row ? gtk_list_box_row_get_index(row) : -1;
  // Guards against no selection and against a row past the list.
  if (at < 0 || static_cast<size_t>(at) >= d->serverPresets.size())
    return Say(*d, "Presets: choose one first");
  const jp::ServerPreset& preset = d->serverPresets[static_cast<size_t>(at)];
  const jp::PresetOutcome outcome = jp::ApplyServerPreset(preset, *d->sheet);
  ShowSheetValues(*d);
  Say(*d, outcome.Describe(preset.name));
}

void OnPresetDelete(GtkButton*, gpointer data) {
  auto* d = static_cast<Dialog*>(data);
  const jp::LocalPreset* preset = SelectedPreset(*d);
  if (!preset) return Say(*d, "Presets: choose one first");
  // The name is copied because `preset` points into the list that Remove changes.
  const std::string name = preset->name;
  d->presets.Remove(name);
  FillPresetList(*d);
  if (StorePresets(*d)) Say(*d, "Preset \"" + name + "\" deleted");
}

// A list of presets under its heading, scrolling, appended to the page.
GtkWidget* PresetList(GtkWidget* page, const char* heading, const char* name) {
  GtkWidget* label = gtk_label_new(heading);
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  gtk_widget_add_css_class(label, "heading");
  gtk_box_append(GTK_BOX(page), label);
  GtkWidget* list = gtk_list_box_new();
  gtk_widget_set_name(list, name);
  Name(list, heading);
  GtkWidget* scroller = gtk_scrolled_window_new();
  gtk_widget_set_vexpand(scroller, TRUE);
  gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scroller), list);
  gtk_box_append(GTK_BOX(page), scroller);
  return list;
}

GtkWidget* BuildPresetsPage(Dialog& d) {
  GtkWidget* page = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
  gtk_widget_set_name(page, "presets");
  d.presetList = PresetList(page, "Local presets", "preset-list");
  d.presetName = gtk_entry_new();
  gtk_widget_set_name(d.presetName, "preset-name");
  Name(d.presetName, "Preset name");
  // Limits the name field to the length given by kMaxPresetName.
  gtk_entry_set_max_length(GTK_ENTRY(d.presetName), static_cast<int>(jp::kMaxPresetName));
  gtk_box_append(GTK_BOX(page), Labelled("_Name", d.presetName));
  GtkWidget* actions = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  gtk_box_append(GTK_BOX(actions), Button("_Save", "preset-save", G_CALLBACK(OnPresetSave), d));
  gtk_box_append(GTK_BOX(actions), Button("A_pply", "preset-apply", G_CALLBACK(OnPresetApply), d));
  gtk_box_append(GTK_BOX(actions),
                 Button("D_elete", "preset-delete", G_CALLBACK(OnPresetDelete), d));
  // Without a save callback the whole row is insensitive, Apply included.
  gtk_widget_set_sensitive(actions, static_cast<bool>(d.savePresets));
  gtk_box_append(GTK_BOX(page), actions);
  FillPresetList(d);

  // The printer's presets: applied only; they are the printer's to change.
  d.serverPresetList = PresetList(page, "Printer presets", "server-preset-list");
  // The printer's presets are listed in the order they were loaded, so a row index is an index
  // into serverPresets.
  for (const jp::ServerPreset& p : d.serverPresets) {
    GtkWidget* label = gtk_label_new(p.name.c_str());
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    gtk_list_box_append(GTK_LIST_BOX(d.serverPresetList), label);
  }
  GtkWidget* apply =
      Button("Appl_y printer preset", "server-preset-apply", G_CALLBACK(OnServerPresetApply), d);
  gtk_widget_set_halign(apply, GTK_ALIGN_START);
  // The button works only when the printer has presets.
  gtk_widget_set_sensitive(apply, !d.serverPresets.empty());
  gtk_box_append(GTK_BOX(page), apply);
  return page;
}

// Group pages are added in group order before Watermarks and Presets, so stack pages and
// Dialog::pages share indexes. The visible-child handler is connected after the pages are added,
// so adding them triggers no builds.
GtkWidget* Build(Dialog& d, const std::string& title) {
  GtkWidget* window = gtk_window_new();
  // An empty title falls back to "Printing Preferences".
  gtk_window_set_title(GTK_WINDOW(window), title.empty() ? "Printing Preferences" : title.c_str());
  gtk_window_set_modal(GTK_WINDOW(window), TRUE);
  gtk_window_set_default_size(GTK_WINDOW(window), 720, 520);
  g_signal_connect(window, "close-request", G_CALLBACK(OnClose), &d);

  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
  gtk_widget_set_margin_start(box, 12);
  gtk_widget_set_margin_end(box, 12);
  gtk_widget_set_margin_top(box, 12);
  gtk_widget_set_margin_bottom(box, 12);
  gtk_window_set_child(GTK_WINDOW(window), box);

  GtkWidget* search = gtk_search_entry_new();
  gtk_widget_set_name(search, "search");
  Name(search, "Search features");
  g_signal_connect(search, "search-changed", G_CALLBACK(OnSearch), &d);
  gtk_box_append(GTK_BOX(box), search);

  GtkWidget* body = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  gtk_widget_set_vexpand(body, TRUE);
  gtk_box_append(GTK_BOX(box), body);
  d.stack = gtk_stack_new();
  gtk_widget_set_name(d.stack, "pages");
  gtk_widget_set_hexpand(d.stack, TRUE);
  GtkWidget* sidebar = gtk_stack_sidebar_new();
  gtk_stack_sidebar_set_stack(GTK_STACK_SIDEBAR(sidebar), GTK_STACK(d.stack));
  gtk_widget_set_size_request(sidebar, 180, -1);
  gtk_box_append(GTK_BOX(body), sidebar);
  gtk_box_append(GTK_BOX(body), d.stack);

  // Group pages are named "page0", "page1" and so on, and each one gets an empty scroller until it
  // is built.
  for (size_t page = 0; page < d.sheet->Groups().size(); ++page) {
    GtkWidget* scroller = gtk_scrolled_window_new();
    d.pages.push_back(scroller);
    d.built.push_back(false);
    const std::string pageName = "page" + std::to_string(page);
    gtk_stack_add_titled(GTK_STACK(d.stack), scroller, pageName.c_str(),
                         d.sheet->Groups()[page].label.c_str());
  }
  // The first page is built at once. With no groups, BuildPage's guard returns.
  BuildPage(d, 0);
  gtk_stack_add_titled(GTK_STACK(d.stack), BuildWatermarksPage(d), "watermarks", "Watermarks");
  gtk_stack_add_titled(GTK_STACK(d.stack), BuildPresetsPage(d), "presets", "Presets");
  g_signal_connect(d.stack, "notify::visible-child", G_CALLBACK(OnPageShown), &d);

  GtkWidget* footer = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
  d.status = gtk_label_new("");
  gtk_widget_set_name(d.status, "status");
  gtk_label_set_xalign(GTK_LABEL(d.status), 0);
  gtk_label_set_wrap(GTK_LABEL(d.status), TRUE);
  gtk_widget_set_hexpand(d.status, TRUE);
  gtk_accessible_update_property(GTK_ACCESSIBLE(d.status), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                 "Why a choice was refused", -1);
  gtk_box_append(GTK_BOX(footer), d.status);
  GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  gtk_widget_set_halign(buttons, GTK_ALIGN_END);
  gtk_box_append(GTK_BOX(footer), buttons);
  GtkWidget* cancel = gtk_button_new_with_mnemonic("_Cancel");
  GtkWidget* ok = gtk_button_new_with_mnemonic("_OK");
  gtk_widget_set_name(cancel, "cancel");
  gtk_widget_set_name(ok, "ok");
  gtk_widget_add_css_class(ok, "suggested-action");
  g_signal_connect(cancel, "clicked", G_CALLBACK(OnCancel), &d);
  g_signal_connect(ok, "clicked", G_CALLBACK(OnOk), &d);
  gtk_box_append(GTK_BOX(buttons), cancel);
  gtk_box_append(GTK_BOX(buttons), ok);
  gtk_box_append(GTK_BOX(box), footer);
  // OK is the default widget, so Enter activates it when the focused widget does not use the key.
  gtk_window_set_default_widget(GTK_WINDOW(window), ok);

  // Escape cancels.
  GtkEventController* keys = gtk_shortcut_controller_new();
  gtk_shortcut_controller_add_shortcut(
      GTK_SHORTCUT_CONTROLLER(keys),
      gtk_shortcut_new(gtk_keyval_trigger_new(GDK_KEY_Escape, GdkModifierType(0)),
                       gtk_callback_action_new(
                           [](GtkWidget*, GVariant*, gpointer data) -> gboolean {
                             Finish(static_cast<Dialog*>(data), 1);
                             return TRUE;
                           },
                           &d, nullptr)));
  gtk_widget_add_controller(window, keys);
  return window;
}

}  // namespace

// Runs the dialog modally, the main loop turning; never throws.
JP_GTK_EXPORT int TavroJP_RunFullProperties(const jp::DialogRequest* request,
                                            jp::DialogAnswer* answer) {
  // Null arguments are refused before GTK is touched.
  if (request == nullptr || answer == nullptr) return 1;
  try {
    // GTK is initialized once; failure, for example with no display, returns 1.
    if (!gtk_is_initialized() && !gtk_init_check()) return 1;
    // Must outlive the window, whose handlers hold pointers to it.
    Dialog d;
    d.sheet = std::make_unique<FeatureSheet>(request->values, request->readOnly, request->veiled,
                                             request->ppdPath);
    d.marks = std::make_unique<jp::WatermarkList>(request->watermarks);
    if (request->loadPresets) d.presets = jp::LocalPresets::Parse(request->loadPresets());
    d.savePresets = request->savePresets;
    if (request->loadServerPresets) d.serverPresets = request->loadServerPresets();
    d.window = Build(d, request->title);
    // Added after Build, so the status page comes last. OnPageShown finds no group for it and
    // leaves it alone.
    gtk_stack_add_titled(GTK_STACK(d.stack), jp::BuildPrinterStatusPage(request->status), "status",
                         "Printer Status");
    d.loop = g_main_loop_new(nullptr, FALSE);
    gtk_window_present(GTK_WINDOW(d.window));
    // Blocks until Finish quits the loop.
    g_main_loop_run(d.loop);
    g_main_loop_unref(d.loop);
    d.loop = nullptr;
    gtk_window_destroy(GTK_WINDOW(d.window));
    // Drains pending events after the destroy, so the window's teardown is handled before the
    // function returns.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    // Only OK copies the values and watermarks out. Presets were stored through the callback as
    // they were saved or deleted.
    if (d.result == 0) {
      answer->values = d.sheet->Values();
      answer->watermarks = d.marks->Marks();
    }
    return d.result;
  } catch (...) {
    return 1;
  }
}

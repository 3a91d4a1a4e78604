/*
 * Shows an AlertRequest as a modal GTK window and blocks the caller in a nested GMainLoop until a
 * button, Escape or the window's close answers. RunAlertWindow keeps its state in a stack-local
 * AlertRun whose address every handler shares, and returns the chosen button's index into
 * request.buttons. Only the first answer counts: it quits the loop and later signals are ignored.
 * A process-wide stack of windows, pushed and popped by ScopedAlertParent, picks the window an
 * installed answerer's alert is transient for; when the stack is empty the visible active toplevel
 * is used.
 */
#include "gtk/common/AlertWindowGtk.h"

#include <algorithm>
#include <string>
#include <vector>

#include "gtk/common/EscapeKey.h"

namespace {

// Built on first use; it holds plain pointers and takes no reference on the windows.
std::vector<GtkWindow*>& ParentStack() {
  static std::vector<GtkWindow*> stack;
  return stack;
}

// Lives on RunAlertWindow's stack; the handlers keep its address, which stays valid because the
// window and its handlers are destroyed before that function returns.
struct AlertRun {
  GMainLoop* loop = nullptr;
  GtkWidget* window = nullptr;
  size_t answer = 0;
  size_t cancelAnswer = 0;
  bool answered = false;
};

void Answer(AlertRun* run, size_t answer) {
  // A second signal before the loop exits, such as Escape and then the close button, cannot
  // overwrite the first answer.
  if (run->answered) return;
  run->answered = true;
  run->answer = answer;
  g_main_loop_quit(run->loop);
}

gboolean OnCloseRequest(GtkWindow*, gpointer data) {
  auto* run = static_cast<AlertRun*>(data);
  Answer(run, run->cancelAnswer);
  return TRUE;  // the caller destroys the window
}

gboolean OnEscape(GtkWidget*, GVariant*, gpointer data) {
  auto* run = static_cast<AlertRun*>(data);
  Answer(run, run->cancelAnswer);
  return TRUE;
}

GtkWidget* WrappedLabel(const std::string& text, bool bold) {
  // Plain text: whatever the strings hold is never taken as markup.
  GtkWidget* label = gtk_label_new(text.c_str());
  gtk_label_set_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_max_width_chars(GTK_LABEL(label), 50);
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  gtk_label_set_selectable(GTK_LABEL(label), FALSE);
  if (bold) {
    PangoAttrList* attrs = pango_attr_list_new();
    pango_attr_list_insert(attrs, pango_attr_weight_new(PANGO_WEIGHT_BOLD));
    gtk_label_set_attributes(GTK_LABEL(label), attrs);
    pango_attr_list_unref(attrs);
  }
  return label;
}

GtkWindow* ActiveWindow() {
  GListModel* windows = gtk_window_get_toplevels();
  GtkWindow* found = nullptr;
  // The extra reference from g_list_model_get_item is dropped each turn; the loop stops at the
  // first visible active window.
  for (guint i = 0; i < g_list_model_get_n_items(windows) && !found; ++i) {
    auto* window = static_cast<GtkWindow*>(g_list_model_get_item(windows, i));
    if (gtk_window_is_active(window) && gtk_widget_get_visible(GTK_WIDGET(window))) found = window;
    g_object_unref(window);
  }
  return found;
}

}  // namespace

size_t RunAlertWindow(const AlertRequest& request, GtkWindow* parent) {
  std::vector<std::string> buttons = request.buttons;
  // An empty list gets one OK button, so buttons.size() - 1 below cannot underflow.
  if (buttons.empty()) buttons.push_back("OK");
  AlertRun run;
  // The default is clamped into range: defaultButton 5 with three buttons gives 2.
  run.answer = std::min(request.defaultButton, buttons.size() - 1);
  const size_t defaultButton = run.answer;
  // With two buttons the cancel answer is the other one (default 1 gives 0); with one or three or
  // more buttons it is the default.
  run.cancelAnswer = buttons.size() == 2 ? 1 - defaultButton : defaultButton;

  GtkWidget* window = gtk_window_new();
  run.window = window;
  gtk_widget_set_name(window, kAlertWindowName);
  gtk_window_set_title(GTK_WINDOW(window), request.title.c_str());
  gtk_window_set_modal(GTK_WINDOW(window), TRUE);
  gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
  if (parent) gtk_window_set_transient_for(GTK_WINDOW(window), parent);
  gtk_accessible_update_property(GTK_ACCESSIBLE(window), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                 request.title.c_str(), -1);

  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
  gtk_widget_set_margin_start(box, 18);
  gtk_widget_set_margin_end(box, 18);
  gtk_widget_set_margin_top(box, 18);
  gtk_widget_set_margin_bottom(box, 18);
  gtk_box_append(GTK_BOX(box), WrappedLabel(request.title, true));
  if (!request.text.empty()) gtk_box_append(GTK_BOX(box), WrappedLabel(request.text, false));

  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  gtk_widget_set_halign(row, GTK_ALIGN_END);
  gtk_widget_set_margin_top(row, 6);
  GtkWidget* defaultWidget = nullptr;
  // The default button sits last, where GNOME puts the affirmative one.
  std::vector<size_t> order;
  // With three buttons and default 0 the row holds 1, 2, 0.
  for (size_t i = 0; i < buttons.size(); ++i) {
    if (i != defaultButton) order.push_back(i);
  }
  order.push_back(defaultButton);
  for (size_t i : order) {
    GtkWidget* button = gtk_button_new_with_label(buttons[i].c_str());
    gtk_widget_set_name(button, ("alert-button-" + std::to_string(i)).c_str());
    // The original index is stored on the button, so the shared handler answers the index into
    // buttons, not the position in the row.
    g_object_set_data(G_OBJECT(button), "alert-index", GSIZE_TO_POINTER(i));
    // The unary plus turns the captureless lambda into a plain function pointer for G_CALLBACK.
    g_signal_connect(button, "clicked", G_CALLBACK(+[](GtkButton* b, gpointer data) {
                       Answer(static_cast<AlertRun*>(data),
                              GPOINTER_TO_SIZE(g_object_get_data(G_OBJECT(b), "alert-index")));
                     }),
                     &run);
    if (i == defaultButton) {
      gtk_widget_add_css_class(button, "suggested-action");
      defaultWidget = button;
    }
    gtk_box_append(GTK_BOX(row), button);
  }
  gtk_box_append(GTK_BOX(box), row);
  gtk_window_set_child(GTK_WINDOW(window), box);
  gtk_window_set_default_widget(GTK_WINDOW(window), defaultWidget);

  AddEscapeShortcut(window, OnEscape, &run);
  g_signal_connect(window, "close-request", G_CALLBACK(OnCloseRequest), &run);

  // The loop must exist before the window is presented, since Answer quits it from any handler
  // that fires once the context turns.
  run.loop = g_main_loop_new(nullptr, FALSE);
  gtk_window_present(GTK_WINDOW(window));
  gtk_widget_grab_focus(defaultWidget);
  g_main_loop_run(run.loop);
  g_main_loop_unref(run.loop);
  // Destroyed only after the loop ends, so no handler can reach run once this function has
  // returned.
  gtk_window_destroy(GTK_WINDOW(window));
  return run.answer;
}

AlertAnswerer InstallGtkAlertAnswerer() {
  // The parent is looked up when each alert is shown, not when the answerer is installed.
  return SetAlertAnswerer(
      [](const AlertRequest& request) { return RunAlertWindow(request, CurrentAlertParent()); });
}

ScopedAlertParent::ScopedAlertParent(GtkWindow* window) : window_(window) {
  ParentStack().push_back(window_);
}

ScopedAlertParent::~ScopedAlertParent() {
  auto& stack = ParentStack();
  // Searched from the end, so only the last entry for this window goes, even when it was pushed
  // twice or scopes end out of order; next(it).base() is the forward iterator to that same
  // element.
  auto it = std::find(stack.rbegin(), stack.rend(), window_);
  if (it != stack.rend()) stack.erase(std::next(it).base());
}

GtkWindow* CurrentAlertParent() {
  const auto& stack = ParentStack();
  return stack.empty() ? ActiveWindow() : stack.back();
}

#include "PanelTab.h"

#include <cstdlib>
#include <utility>

#include "GlibWait.h"
#include "platform/CupsClientSettings.h"
#include "queue/ticket/TicketOption.h"
#include "shell/HeadlessHost.h"

// The panel's host in a GTK dialog: the headless host's objects, with waits
// and exchanges with the scheduler that keep the main loop turning. Whoever
// made the panel wait (the tab, or the panel's own widgets), the panel is on
// the stack meanwhile: the tab counts it as a call, so that a printer chosen
// then does not release the panel under it.
class DialogHost : public HeadlessHost {
 public:
  DialogHost(PMPrinterRef printer, PanelTab& tab) : HeadlessHost(std::move(printer)), tab_(tab) {}
  bool Wait(int milliseconds) override {
    ++tab_.inPanelCall_;
    const bool ran = GlibWait(milliseconds);
    --tab_.inPanelCall_;
    return ran;
  }
  void RunExchange(void (*call)(void*), void* data) override {
    ++tab_.inPanelCall_;
    GlibRunOffLoop(call, data);
    --tab_.inPanelCall_;
  }

 private:
  PanelTab& tab_;
};

namespace {

constexpr const char* kStateKey = "tavro-panel-tab";
constexpr const char* kNoFeatures = "No Tavro features for this printer";

struct OpenedResult {
  PrintStep step;
  OpenedQueue opened;
};

struct OpenRequest {
  std::string queue;
  // The application's scheduler and user, as GTK's own back end sees them.
  CupsClientSettings settings;
};

// Off the main loop: the scheduler may be slow or gone.
void OpenInThread(GTask* task, gpointer, gpointer data, GCancellable*) {
  const auto* request = static_cast<const OpenRequest*>(data);
  request->settings.Apply();
  auto* result = new OpenedResult;
  result->step = OpenQueue(request->queue, &result->opened);
  g_task_return_pointer(task, result, [](gpointer p) { delete static_cast<OpenedResult*>(p); });
}

}  // namespace

PanelTab::PanelTab(GtkPrintOperation* operation) : operation_(operation) {
  // The dialog's printers are the scheduler's.
  setenv("TAVRO_PRINTING_SYSTEM", "cups", 0);
  InstallGlibWaits();
  box_ = g_object_ref_sink(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0));
  gtk_widget_set_hexpand(box_, TRUE);
  gtk_widget_set_vexpand(box_, TRUE);
  g_signal_connect(operation, "create-custom-widget", G_CALLBACK(OnCreate), this);
  g_signal_connect(operation, "update-custom-widget", G_CALLBACK(OnUpdate), this);
  g_signal_connect(operation, "custom-widget-apply", G_CALLBACK(OnApply), this);
  g_signal_connect(operation, "begin-print", G_CALLBACK(OnBeginPrint), this);
  ShowText("Choose a printer to see its Tavro features.");
}

PanelTab::~PanelTab() {
  ReleasePanel();
  if (retrySource_ != 0) g_source_remove(retrySource_);
  g_object_unref(box_);
}

PanelTab* PanelTab::Attach(GtkPrintOperation* operation) {
  if (PanelTab* existing = Of(operation)) return existing;
  auto* tab = new PanelTab(operation);
  g_object_set_data_full(G_OBJECT(operation), kStateKey, tab,
                         [](gpointer p) { delete static_cast<PanelTab*>(p); });
  return tab;
}

PanelTab* PanelTab::Of(GtkPrintOperation* operation) {
  return static_cast<PanelTab*>(g_object_get_data(G_OBJECT(operation), kStateKey));
}

void PanelTab::SetDocument(std::string path, DocumentKind kind) {
  document_ = std::move(path);
  kind_ = kind;
}

GtkWidget* PanelTab::OnCreate(GtkPrintOperation* operation, gpointer self) {
  StallMark("create-tab");
  gtk_print_operation_set_custom_tab_label(operation, "Tavro Features");
  // GTK takes the widget it is given; the tab keeps its own reference.
  return static_cast<PanelTab*>(self)->box_;
}

void PanelTab::OnUpdate(GtkPrintOperation*, GtkWidget*, GtkPageSetup*, GtkPrintSettings* settings,
                        gpointer self) {
  HostWork work;
  const char* printer = settings ? gtk_print_settings_get_printer(settings) : nullptr;
  static_cast<PanelTab*>(self)->ChoosePrinter(printer ? printer : "");
}

void PanelTab::ChoosePrinter(const std::string& name) {
  if (PanelBusy()) {
    // The panel is in a call that turns the loop: releasing it now would
    // pull it from under that call. The last choice made meanwhile is taken
    // once the panel is off the stack.
    pendingPrinter_ = name;
    if (retrySource_ == 0) retrySource_ = g_timeout_add(50, OnRetryChoice, this);
    return;
  }
  if (name == queue_ && !unreachable_ && (panel_ || generation_ != 0)) return;
  StallMark("choose");
  ReleasePanel();
  queue_ = name;
  unreachable_ = false;
  chosenAt_ = g_get_monotonic_time();
  interactiveUs_ = 0;
  waitedAtChoice_ = TotalWaitedUs();
  const unsigned generation = ++generation_;
  opening_ = !name.empty();
  if (name.empty()) {
    ShowText(kNoFeatures);
    return;
  }
  ShowText("Loading the Tavro features of " + name + "…");
  GTask* task = g_task_new(operation_, nullptr, OnQueueOpened, GUINT_TO_POINTER(generation));
  g_task_set_task_data(task, new OpenRequest{name, CupsClientSettings::OfThisThread()},
                       [](gpointer p) { delete static_cast<OpenRequest*>(p); });
  g_task_run_in_thread(task, OpenInThread);
  g_object_unref(task);
}

void PanelTab::EndPanelCall() {
  // A choice made meanwhile waits for its timer: this call may itself sit
  // inside a wait of the panel's.
  --inPanelCall_;
}

gboolean PanelTab::OnRetryChoice(gpointer self) {
  auto* tab = static_cast<PanelTab*>(self);
  if (tab->PanelBusy()) return G_SOURCE_CONTINUE;
  HostWork work;
  tab->retrySource_ = 0;
  tab->ChoosePrinter(std::exchange(tab->pendingPrinter_, std::string()));
  return G_SOURCE_REMOVE;
}

bool PanelTab::PanelWindowUp() const {
  // The panel's alerts and dialogs are modal and run their own loop inside
  // the panel's call. The print dialog is modal too, and so may be the
  // application's windows it stands over: those are not the panel's.
  GtkRoot* root = gtk_widget_get_root(box_);
  GtkWindow* dialog = root && GTK_IS_WINDOW(root) ? GTK_WINDOW(root) : nullptr;
  auto underDialog = [dialog](GtkWindow* window) {
    for (GtkWindow* w = dialog; w; w = gtk_window_get_transient_for(w))
      if (w == window) return true;
    return false;
  };
  GListModel* windows = gtk_window_get_toplevels();
  const guint count = g_list_model_get_n_items(windows);
  for (guint i = 0; i < count; ++i) {
    auto* window = GTK_WINDOW(g_list_model_get_item(windows, i));
    g_object_unref(window);
    if (gtk_window_get_modal(window) && gtk_widget_get_visible(GTK_WIDGET(window)) &&
        !underDialog(window))
      return true;
  }
  return false;
}

void PanelTab::OnQueueOpened(GObject* source, GAsyncResult* result, gpointer generation) {
  HostWork work;
  StallMark("opened");
  auto* opened = static_cast<OpenedResult*>(g_task_propagate_pointer(G_TASK(result), nullptr));
  std::unique_ptr<OpenedResult> owned(opened);
  PanelTab* tab = Of(GTK_PRINT_OPERATION(source));
  // A later choice of printer wins.
  if (!tab || GPOINTER_TO_UINT(generation) != tab->generation_) return;
  tab->opening_ = false;
  if (owned && owned->step.code == kPrintSystemDown) {
    // Not known to be a printer without features: said so, with a way to ask again.
    tab->unreachable_ = true;
    tab->ShowUnreachable();
    return;
  }
  if (!owned || !owned->step.Ok()) {
    tab->ShowText(kNoFeatures);
    return;
  }
  tab->MakePanel(std::move(owned->opened));
}

void PanelTab::MakePanel(OpenedQueue opened) {
  if (!libraryTried_) {
    libraryTried_ = true;
    if (!library_.Load(&libraryError_)) g_warning("Tavro features: %s", libraryError_.c_str());
  }
  if (!library_.Entry()) {
    ShowText("The Tavro features cannot be shown: the panel library is missing.");
    return;
  }
  opened_ = std::move(opened);
  host_ = std::make_unique<DialogHost>(opened_.printer, *this);
  PrepareHostSettings(*host_, opened_, document_);
  TavroPDEPanel* panels[4] = {};
  StallMark("entry");
  ++inPanelCall_;
  const int count = library_.Entry()(TAVRO_PDE_PANEL_TYPE, host_.get(), panels, 4);
  for (int i = 1; i < count && i < 4; ++i) panels[i]->Release();
  if (count <= 0) {
    host_.reset();
    ShowText(kNoFeatures);
  } else {
    panel_ = panels[0];
    windowClosed_ = false;
    ScheduleStep(Step::kRestore);
  }
  EndPanelCall();
}

void PanelTab::ScheduleStep(Step step) {
  step_ = step;
  // Below the redraw's priority: a frame comes between two steps.
  stepSource_ = g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, OnStep, this, nullptr);
}

gboolean PanelTab::OnStep(gpointer self) {
  HostWork work;
  auto* tab = static_cast<PanelTab*>(self);
  tab->stepSource_ = 0;
  tab->RunStep();
  return G_SOURCE_REMOVE;
}

void PanelTab::RunStep() {
  if (!panel_) return;
  const Step step = std::exchange(step_, Step::kNone);
  ++inPanelCall_;
  if (step == Step::kRestore) {
    StallMark("restore");
    panel_->RestoreValues();
    ScheduleStep(Step::kShow);
  } else if (step == Step::kShow) {
    StallMark("willshow");
    panel_->WillShow();
    if (auto* view = static_cast<GtkWidget*>(panel_->NativeView())) {
      ShowChild(view);
      interactiveUs_ = g_get_monotonic_time() - chosenAt_;
      waitedUs_ = TotalWaitedUs() - waitedAtChoice_;
      StallMark("shown");
    } else {
      ShowText("The Tavro features of " + queue_ + " have no view on this screen.");
    }
  }
  EndPanelCall();
}

void PanelTab::ShowChild(GtkWidget* child) {
  while (GtkWidget* old = gtk_widget_get_first_child(box_)) gtk_box_remove(GTK_BOX(box_), old);
  gtk_box_append(GTK_BOX(box_), child);
}

void PanelTab::ShowText(const std::string& text) {
  // Text from the printer's name: never markup.
  GtkWidget* label = gtk_label_new(nullptr);
  gtk_label_set_text(GTK_LABEL(label), text.c_str());
  gtk_label_set_wrap(GTK_LABEL(label), TRUE);
  gtk_widget_set_vexpand(label, TRUE);
  ShowChild(label);
}

void PanelTab::ShowUnreachable() {
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
  gtk_widget_set_valign(box, GTK_ALIGN_CENTER);
  gtk_widget_set_vexpand(box, TRUE);
  GtkWidget* label = gtk_label_new(nullptr);
  gtk_label_set_text(GTK_LABEL(label), ("The Tavro features of " + queue_ +
                                        " could not be loaded: the printing system did not answer.")
                                           .c_str());
  gtk_label_set_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
  gtk_widget_set_margin_start(label, 12);
  gtk_widget_set_margin_end(label, 12);
  gtk_box_append(GTK_BOX(box), label);
  GtkWidget* button = gtk_button_new_with_mnemonic("_Try Again");
  gtk_widget_set_halign(button, GTK_ALIGN_CENTER);
  g_signal_connect(button, "clicked", G_CALLBACK(OnTryAgain), this);
  gtk_box_append(GTK_BOX(box), button);
  ShowChild(box);
}

void PanelTab::OnTryAgain(GtkButton*, gpointer self) {
  HostWork work;
  auto* tab = static_cast<PanelTab*>(self);
  tab->ChoosePrinter(std::string(tab->queue_));
}

void PanelTab::ReleasePanel() {
  if (stepSource_ != 0) g_source_remove(stepSource_);
  stepSource_ = 0;
  step_ = Step::kNone;
  // The panel's last calls may turn the loop: it is no longer the tab's
  // meanwhile, and its host stays until it has gone.
  TavroPDEPanel* panel = std::exchange(panel_, nullptr);
  std::unique_ptr<DialogHost> host = std::move(host_);
  OpenedQueue opened = std::exchange(opened_, OpenedQueue());
  if (panel) {
    // The view belongs to the panel: out of the tab before the panel goes.
    while (GtkWidget* old = gtk_widget_get_first_child(box_)) gtk_box_remove(GTK_BOX(box_), old);
    ++inPanelCall_;
    if (!windowClosed_) {
      panel->ShouldHide();
      panel->PrintWindowWillClose();
    }
    panel->Release();
    --inPanelCall_;
  }
}

void PanelTab::Stop(std::string message, PrintExit code) {
  error_ = std::move(message);
  errorCode_ = code;
  g_warning("Tavro features: %s", error_.c_str());
}

void PanelTab::OnApply(GtkPrintOperation* operation, GtkWidget*, gpointer self) {
  HostWork work;
  StallMark("apply");
  auto* tab = static_cast<PanelTab*>(self);
  tab->error_.clear();
  tab->errorCode_ = kPrintOK;
  tab->jobOptions_.clear();
  if (tab->Loading() || tab->PanelBusy()) {
    // Print pressed while the printer's queue was still being looked up or
    // its panel made (its waits turn the loop), or while the panel is busy
    // in a wait or a window of its own: nothing goes without its ticket, a
    // printer with features is not one without them, and the panel is not
    // closed under its own handler.
    const bool shown = tab->PanelShown();
    return tab->Stop("the Tavro features of " + tab->queue_ +
                     (shown ? " were busy (waiting for the printer)" : " were still loading") +
                     "; nothing was printed");
  }
  if (tab->unreachable_) {
    // The printer may have features: nothing goes without its ticket.
    return tab->Stop("the Tavro features of " + tab->queue_ +
                         " could not be loaded (the printing system did not answer); "
                         "nothing was printed",
                     kPrintSystemDown);
  }
  if (!tab->panel_) {
    // A file goes only with the panel's ticket; a drawn page prints plainly.
    if (!tab->document_.empty())
      tab->Stop(kNoFeatures + std::string(": the document was not printed"));
    return;
  }
  TavroPDEPanel* panel = tab->panel_;
  tab->windowClosed_ = true;
  // The print's waits turn the loop too: the panel stays until they end.
  ++tab->inPanelCall_;
  struct EndCall {
    PanelTab* tab;
    ~EndCall() { tab->EndPanelCall(); }
  } endCall{tab};
  panel->ShouldHide();
  StallMark("save");
  panel->SaveValues();
  StallMark("saved");
  PrintRequest request;
  request.panel = panel;
  request.printer = tab->opened_.printer.get();
  request.settings = tab->host_->PrintSettings();
  request.queue = tab->queue_;
  request.ppdPath = tab->opened_.ppdPath;
  request.document = tab->document_;
  request.kind = tab->kind_;
  // Either way the panel's print window ends here; the panel goes with the tab.
  if (!tab->document_.empty()) {
    PrintResult printed = SubmitPrint(request);
    StallMark("submitted");
    if (!printed.Ok()) return tab->Stop(printed.message, printed.code);
    tab->jobId_ = printed.jobId;
    return;
  }
  PrintResult handed = HandOverTicket(request);
  if (!handed.Ok()) return tab->Stop(handed.message, handed.code);
  panel->PrintWindowWillClose();
  tab->jobOptions_ = PrintJobOptions(request, handed.ticket);
  // The operation holds the settings the job is made from by now; GTK's CUPS
  // back end sends every "cups-NAME" setting as the job option NAME.
  GtkPrintSettings* settings = gtk_print_operation_get_print_settings(operation);
  if (!settings) return tab->Stop("the print dialog has no print settings");
  for (const auto& [name, value] : tab->jobOptions_) {
    gtk_print_settings_set(settings, ("cups-" + name).c_str(), value.c_str());
  }
}

void PanelTab::OnBeginPrint(GtkPrintOperation* operation, GtkPrintContext*, gpointer self) {
  HostWork work;
  auto* tab = static_cast<PanelTab*>(self);
  StallMark("begin-print");
  // The document went its own way, or the print must not go ahead: GTK's
  // job is dropped before anything of it is sent.
  if (!tab->document_.empty() || !tab->error_.empty()) {
    gtk_print_operation_cancel(operation);
  }
}

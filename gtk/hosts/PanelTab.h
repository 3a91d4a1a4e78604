// The panel as the custom tab of a GtkPrintOperation's dialog. It loads the
// GTK flavour of the panel library as a print dialog loads an extension,
// makes the panel for the printer the person picks (the queue is looked up
// off the main loop), and at Print runs the panel's save and print through
// the shared print path:
// - attach mode (any application): the ticket's hand-off, then the job
//   options as "cups-" settings that GTK's CUPS back end sends with the job;
// - document mode (tavro-print-dialog FILE): the whole print path submits the
//   file, and GTK's own job is cancelled.
// A failure stops the print with one line in Error(); a missing or refusing
// panel library only leaves a text in the tab.
#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "PanelLibrary.h"
#include "PrintPath.h"

class DialogHost;

class PanelTab {
 public:
  // The tab's state lives as long as the operation.
  static PanelTab* Attach(GtkPrintOperation* operation);
  static PanelTab* Of(GtkPrintOperation* operation);

  // Document mode: Print submits this file (checked already).
  void SetDocument(std::string path, DocumentKind kind);

  const std::string& Error() const { return error_; }
  // The exit code that goes with Error() (tavro-print's codes).
  PrintExit ErrorCode() const { return errorCode_; }
  int JobId() const { return jobId_; }
  const std::string& Queue() const { return queue_; }
  // Microseconds from the choice of printer until its panel was shown (0
  // before).
  long long MicrosecondsToInteractive() const { return interactiveUs_; }
  // Of that, the time the panel spent in its waits (its settling pauses).
  long long MicrosecondsWaitedBeforeInteractive() const { return waitedUs_; }
  // True once the panel for the current printer is shown.
  bool PanelShown() const { return panel_ != nullptr && step_ == Step::kNone; }
  // True while the current printer's features load: its queue being looked
  // up off the main loop, or its panel being made. Print is refused then.
  bool Loading() const {
    return opening_ || inPanelCall_ > 0 || (panel_ != nullptr && step_ != Step::kNone);
  }

  ~PanelTab();

 private:
  // Counts the panel's waits as its calls.
  friend class DialogHost;

  explicit PanelTab(GtkPrintOperation* operation);
  static GtkWidget* OnCreate(GtkPrintOperation* operation, gpointer self);
  static void OnUpdate(GtkPrintOperation* operation, GtkWidget* widget, GtkPageSetup* setup,
                       GtkPrintSettings* settings, gpointer self);
  static void OnApply(GtkPrintOperation* operation, GtkWidget* widget, gpointer self);
  static void OnBeginPrint(GtkPrintOperation* operation, GtkPrintContext* context, gpointer self);
  static void OnQueueOpened(GObject* source, GAsyncResult* result, gpointer generation);

  void ChoosePrinter(const std::string& name);
  void MakePanel(OpenedQueue opened);
  // The panel's making after its creation, one step per turn of the main
  // loop so that the dialog keeps drawing between them.
  enum class Step { kNone, kRestore, kShow };
  void ScheduleStep(Step step);
  static gboolean OnStep(gpointer self);
  void RunStep();
  // The panel's calls may wait with the loop turning: a choice of printer
  // made meanwhile is taken once the call has returned.
  void EndPanelCall();
  // Takes a choice of printer made while the panel was on the stack, once it
  // is off.
  static gboolean OnRetryChoice(gpointer self);
  // A modal window other than the print dialog (the panel's alert or dialog).
  bool PanelWindowUp() const;
  // The panel is on the stack while the loop turns: in a call or a wait, or
  // under one of its own windows.
  bool PanelBusy() const { return inPanelCall_ > 0 || PanelWindowUp(); }
  void ShowText(const std::string& text);
  // The lookup failed for want of an answer: a text and a Try Again button.
  void ShowUnreachable();
  static void OnTryAgain(GtkButton* button, gpointer self);
  void ShowChild(GtkWidget* child);
  void ReleasePanel();
  void Stop(std::string message, PrintExit code = kPrintSubmitFailed);

  GtkPrintOperation* operation_;
  GtkWidget* box_ = nullptr;  // the tab; referenced while the state lives
  PanelLibrary library_{kGtkPanelLibraryName};
  bool libraryTried_ = false;
  std::string libraryError_;
  std::string queue_;
  unsigned generation_ = 0;
  bool opening_ = false;      // the lookup of generation_'s queue has not returned
  bool unreachable_ = false;  // that lookup failed: the scheduler did not answer
  OpenedQueue opened_;
  std::unique_ptr<DialogHost> host_;
  TavroPDEPanel* panel_ = nullptr;
  bool windowClosed_ = false;  // the panel's print window ended (at Print)
  Step step_ = Step::kNone;
  guint stepSource_ = 0;
  int inPanelCall_ = 0;    // calls into the panel on the stack
  guint retrySource_ = 0;  // takes pendingPrinter_ once the panel is free
  std::string pendingPrinter_;
  std::string document_;
  DocumentKind kind_ = DocumentKind::kPostScript;
  std::vector<std::pair<std::string, std::string>> jobOptions_;  // sent as cups- settings
  std::string error_;
  PrintExit errorCode_ = kPrintOK;
  int jobId_ = 0;
  long long chosenAt_ = 0;
  long long interactiveUs_ = 0;
  long long waitedAtChoice_ = 0;
  long long waitedUs_ = 0;
};

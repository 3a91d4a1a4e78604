// The printer-address dialog on GTK: the printers found on the network (name
// and address, sortable by their column headers), a spinner while they
// resolve, the address entry, the two-way check box, OK and Cancel. All its
// rules live in BonjourModuleController; this class binds widgets to it.
#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <vector>

#include "shell/BonjourModuleController.h"

class AddressDialogGtk : public AddressController, private AddressDialogHost {
 public:
  // `parent`: any widget of the panel (its window becomes the dialog's
  // transient parent). `data` keeps the printer's address and two-way flag;
  // `view` shows the confirmed address and the printer's name. `browsers`
  // defaults to the Avahi browser.
  AddressDialogGtk(GtkWidget* parent, PDEData* data, PanelView* view,
                   ServiceBrowserFactory browsers = nullptr, CFBundleRef bundle = nullptr);
  // For tests and other stores: the controller's store is given directly.
  AddressDialogGtk(GtkWidget* parent, std::unique_ptr<PrinterAddressStore> store, PanelView* view,
                   ServiceBrowserFactory browsers, CFBundleRef bundle = nullptr);
  ~AddressDialogGtk() override;
  AddressDialogGtk(const AddressDialogGtk&) = delete;
  AddressDialogGtk& operator=(const AddressDialogGtk&) = delete;

  // Opens the dialog and returns when the user closed it (OK or Cancel).
  void Run();
  // Opens the dialog and returns at once; the main loop does the rest.
  void Present();
  // The panel hides or goes: closes the dialog as Cancel would.
  void Cancel() { controller_.shouldHide(); }
  // A button of the panel that opens the dialog; its sensitivity follows
  // the configure button's state.
  void BindConfigureButton(GtkWidget* button);

  BonjourModuleController& Controller() { return controller_; }
  // The dialog's window while it is open, else null. A hidden toplevel is
  // not kept: GTK 4.8 answers a screen reader's question about a window
  // past the shown ones with that hidden window's missing path, and dies.
  GtkWindow* Window() const { return window_ ? GTK_WINDOW(window_) : nullptr; }
  // Its widgets, kept from one opening to the next.
  GtkWidget* Content() const { return content_; }

  // AddressController
  bool isBIDIEnabled() const override { return controller_.isBIDIEnabled(); }
  std::string AddressText() const override { return controller_.AddressText(); }
  void EnableConfigureButton(bool enabled) override { controller_.EnableConfigureButton(enabled); }
  void EnableTwoWayCheckBox(bool enabled) override { controller_.EnableTwoWayCheckBox(enabled); }
  void SetTwoWayOff() override { controller_.SetTwoWayOff(); }

 private:
  // AddressDialogHost
  void RunModal() override;
  void EndModal() override;
  void StartTimer(int ms) override;
  void CancelTimer() override;
  void Changed() override;

  void Build(GtkWidget* parent);
  void MakeWindow();
  void DropWindow();
  void RefreshList();

  BonjourModuleController controller_;
  GtkWidget* parent_ = nullptr;   // weak
  GtkWidget* window_ = nullptr;   // while open
  GtkWidget* content_ = nullptr;  // referenced
  GtkWidget* ok_ = nullptr;
  GtkWidget* nameHeader_ = nullptr;
  GtkWidget* addressHeader_ = nullptr;
  GtkWidget* list_ = nullptr;
  GtkWidget* spinner_ = nullptr;
  GtkWidget* status_ = nullptr;
  GtkWidget* entryLabel_ = nullptr;
  GtkWidget* entry_ = nullptr;
  GtkWidget* checkBox_ = nullptr;
  GtkWidget* configureButton_ = nullptr;
  struct RowWidgets {
    GtkWidget* name;
    GtkWidget* address;
  };
  std::vector<RowWidgets> rows_;
  std::vector<std::string> rowKeys_;
  GMainLoop* modalLoop_ = nullptr;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  guint timer_ = 0;
  bool refreshing_ = false;
  bool blocking_ = true;
  std::unique_ptr<class ScopedAlertParent> alertParent_;
};

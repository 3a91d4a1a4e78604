// tavro-print when the controller requires accounting notes: the answers
// from -o and from the terminal, and the refusal with its own exit code when
// neither can give them; the real panel on a local queue with job tracking on.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>

#include "AccountingPrompt.h"
#include "PrintRunner.h"
#include "platform/LocalQueues.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Lines typed in advance; records what was asked and how.
class ScriptedTerminal : public AccountingTerminal {
 public:
  explicit ScriptedTerminal(std::deque<std::string> lines) : lines_(std::move(lines)) {}
  void Write(const std::string& text) override { shown += text; }
  // Every read is counted as secret or not, even one that finds the script empty. The false return
  // at the end of the script is what the "end of input cancels" case expects to end in kCancel.
  bool ReadLine(bool secret, std::string& line) override {
    secretReads += secret ? 1 : 0;
    if (lines_.empty()) return false;
    line = lines_.front();
    lines_.pop_front();
    return true;
  }
  std::string shown;
  int secretReads = 0;

 private:
  std::deque<std::string> lines_;
};

// The PIN field starts with the last value "4711". The cases check that this value stays in place
// when it is not replaced, and that it never appears in what the terminal was shown.
TavroPDEAccountingRequest Request() {
  TavroPDEAccountingRequest request;
  request.title = "Accounting";
  request.fields = {{"QZProject", "Project", "", false, 32}, {"QZPin", "PIN", "4711", true, 8}};
  return request;
}

TEST(AccountingPromptTest, NotesComeFromTheOptionsThenTheTerminalOrAreRefused) {
  // terminal false passes nullptr to AnswerAccounting, so no line is read. secretReads then stays
  // 0, because the ScriptedTerminal is built but never used.
  struct Case {
    const char* name;
    AccountingChoices choices;
    bool terminal;
    std::deque<std::string> typed;
    TavroPDEAccountingAnswer answer;
    std::string project, pin;
    int secretReads;
  };
  // Worked cases: "*QZPin" with a star matches the QZPin field. With -o QZProject=a and then
  // QZProject=b, the value becomes "b". With nothing typed in advance, "P2" fills the empty
  // project and "" keeps the PIN at 4711, using one secret read.
  const Case cases[] = {
      {"both given with -o, no terminal needed",
       {{"QZProject", "P1"}, {"*QZPin", "12"}},
       false,
       {},
       TavroPDEAccountingAnswer::kOk,
       "P1",
       "12",
       0},
      {"the last -o of a keyword wins",
       {{"QZProject", "a"}, {"QZProject", "b"}, {"QZPin", "1"}},
       false,
       {},
       TavroPDEAccountingAnswer::kOk,
       "b",
       "1",
       0},
      {"one missing, no terminal",
       {{"QZProject", "P1"}},
       false,
       {},
       TavroPDEAccountingAnswer::kUnavailable,
       "P1",
       "4711",
       0},
      {"one missing, asked without echo",
       {{"QZProject", "P1"}},
       true,
       {"99"},
       TavroPDEAccountingAnswer::kOk,
       "P1",
       "99",
       1},
      {"Enter keeps the last value",
       {},
       true,
       {"P2", ""},
       TavroPDEAccountingAnswer::kOk,
       "P2",
       "4711",
       1},
      {"end of input cancels",
       {},
       true,
       {"P2"},
       TavroPDEAccountingAnswer::kCancel,
       "P2",
       "4711",
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TavroPDEAccountingRequest request = Request();
    ScriptedTerminal terminal(c.typed);
    std::string why;
    EXPECT_EQ(c.answer,
              AnswerAccounting(request, c.choices, c.terminal ? &terminal : nullptr, &why));
    EXPECT_EQ(c.project, request.fields[0].value);
    EXPECT_EQ(c.pin, request.fields[1].value);
    EXPECT_EQ(c.secretReads, terminal.secretReads);
    // The reason is left empty only when the answer is kOk. kUnavailable and kCancel must both
    // explain themselves.
    EXPECT_EQ(c.answer == TavroPDEAccountingAnswer::kOk, why.empty()) << why;
    // A secret's last value is never written out.
    EXPECT_EQ(std::string::npos, terminal.shown.find("4711"));
  }
}

TEST(AccountingPromptTest, ARefusedOptionIsAskedAgainWithTheReason) {
  TavroPDEAccountingRequest request = Request();
  // Marking field 0 as refused makes its -o value "bad!" not count. With a terminal the field is
  // asked again and the refusal text is shown. Without a terminal the answer is kUnavailable, and
  // the reason names the keyword.
  request.refusedField = 0;
  request.refusal = "a character the note does not take";
  const AccountingChoices choices = {{"QZProject", "bad!"}, {"QZPin", "12"}};
  ScriptedTerminal terminal({"good"});
  std::string why;
  EXPECT_EQ(TavroPDEAccountingAnswer::kOk, AnswerAccounting(request, choices, &terminal, &why));
  EXPECT_EQ("good", request.fields[0].value);
  EXPECT_NE(std::string::npos, terminal.shown.find("does not take")) << terminal.shown;
  EXPECT_EQ(TavroPDEAccountingAnswer::kUnavailable,
            AnswerAccounting(request, choices, nullptr, &why));
  EXPECT_NE(std::string::npos, why.find("QZProject")) << why;
}

#ifdef TAVRO_PANEL_LIBRARY_DIR
// The real panel on a local queue whose PPD has job tracking on.
class PrintAccountingTest : public ::testing::Test {
 protected:
  // Copies the sample PPD with its job-tracking default switched to True. The ASSERT_NE guards the
  // replace, which would go wrong if find returned npos. The queue is created while
  // ScopedTavroRoot points at root_.
  void SetUp() override {
    ASSERT_TRUE(dir_.Ok());
    root_ = dir_.Path() + "/root";
    fs::create_directories(root_ + "/Library/Caches/QZV");
    std::string ppd = ReadWhole(std::string(TAVRO_SOURCE_DIR) + "/samples/TavroC750.ppd");
    const std::string off = "*DefaultQZDisplayJobTracking: False";
    ASSERT_NE(std::string::npos, ppd.find(off));
    ppd.replace(ppd.find(off), off.size(), "*DefaultQZDisplayJobTracking: True");
    std::ofstream(dir_.Path() + "/tracking.ppd") << ppd;
    ScopedTavroRoot scoped(root_);
    LocalQueueSetup setup;
    setup.deviceURI = "file://" + Device();
    ASSERT_EQ(noErr, LocalQueueCreate("C750", dir_.Path() + "/tracking.ppd", setup));
    std::ofstream(Document()) << "%!PS-Adobe-3.0\n%%Pages: 1\n%%EndComments\n%%Page: 1 1\n"
                                 "72 720 moveto (host) show\nshowpage\n%%EOF\n";
  }
  std::string Device() const { return dir_.Path() + "/device.ps"; }
  std::string Document() const { return dir_.Path() + "/doc.ps"; }
  // Builds "-P C750", then "-o" before each option, then the document. It runs tavro-print with
  // TAVRO_ROOT set to the scratch root, the panel library folder set, and TAVRO_PRINTING_SYSTEM
  // and TAVRO_GS blanked.
  PrintRun Run(std::vector<std::string> options) {
    std::vector<std::string> args = {"-P", "C750"};
    for (std::string& o : options) {
      args.push_back("-o");
      args.push_back(std::move(o));
    }
    args.push_back(Document());
    return RunTavroPrint(args,
                         {{"TAVRO_ROOT", root_},
                          {"TAVRO_PANEL_DIR", TAVRO_PANEL_LIBRARY_DIR},
                          {"TAVRO_PRINTING_SYSTEM", ""},
                          {"TAVRO_GS", ""}},
                         dir_.Path());
  }

  TempDir dir_{"tavro-print-acct"};
  std::string root_;
};

// Only QZProject is given, so the cost center note is missing. The run must exit with code 9, name
// QZCostCenter in its error text, and leave the device file unwritten.
TEST_F(PrintAccountingTest, WithoutTheNotesNothingIsPrintedAndTheExitCodeSaysWhy) {
  const PrintRun run = Run({"QZProject=Apollo"});
  EXPECT_EQ(9, run.exitCode) << run.err;
  EXPECT_NE(std::string::npos, run.err.find("QZCostCenter")) << run.err;
  EXPECT_FALSE(fs::exists(Device()));
}

// With both notes given, the job reaches the device file. The queue's PPD also gains a
// *QZPopupJnData line holding the values used.
TEST_F(PrintAccountingTest, NotesGivenWithOptionsPrintAndAreRememberedForTheUser) {
  const PrintRun run = Run({"QZProject=Apollo", "QZCostCenter=12"});
  ASSERT_EQ(0, run.exitCode) << run.err;
  EXPECT_TRUE(fs::exists(Device()));
  // The queue's record of the last values was written (a PPD message).
  const std::string ppd = ReadWhole(root_ + "/queues/C750/C750.ppd");
  EXPECT_NE(std::string::npos, ppd.find("*QZPopupJnData")) << ppd.substr(0, 400);
}
#endif

}  // namespace

// A running Load as the program ends: the real spisator.exe asked to close while it lists a real
// folder, and the program's own window closed while its Load is stuck in a share. This binary
// makes no window of its own: one instance runs per session, and each case starts its own, the
// real program in a process of its own or the window made in-process in a child of this binary.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "answer_clock.h"
#include "clock.h"
#include "core/text.h"
#include "folder_dialog.h"
#include "input.h"
#include "program.h"
#include "support/app_fixture.h"
#include "support/fake_share.h"
#include "support/in_a_child.h"
#include "temp_folder.h"
#include "ui/text_convert.h"

namespace {

constexpr wchar_t kCloseCaption[] = L"Potwierdź zamknięcie programu";
constexpr wchar_t kCloseQuestion[] = L"Na pewno chcesz zamknąć program ?";

// The child of `parent` of `windowClass` that shows `text`; nullptr when there is none.
HWND ChildOf(HWND parent, const wchar_t* windowClass, const std::wstring& text) {
  for (HWND child = ::GetWindow(parent, GW_CHILD); child != nullptr;
       child = ::GetWindow(child, GW_HWNDNEXT))
    if (test::ClassOf(child) == windowClass && test::TextOf(child) == text) return child;
  return nullptr;
}

// The text a message box asks, from its static control.
std::wstring BoxText(HWND box) {
  std::wstring text;
  ::EnumChildWindows(
      box,
      [](HWND child, LPARAM data) -> BOOL {
        if (test::ClassOf(child) == L"Static" && !test::TextOf(child).empty())
          *reinterpret_cast<std::wstring*>(data) = test::TextOf(child);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&text));
  return text;
}

LRESULT RowsOf(HWND list) {
  DWORD_PTR rows = 0;
  if (!::SendMessageTimeoutW(list, LB_GETCOUNT, 0, 0, SMTO_NORMAL, 2000, &rows)) return -1;
  return static_cast<LRESULT>(rows);
}

// Yes to the close question, asked while the program lists a real folder of 300,000 files
// chosen in its folder dialog, ends the program; the question is the system's own box, and the
// Load goes on behind it until the answer. A session end asks the same and, said Yes to, ends
// the program when the system tells it the session ends. Such a Load takes about 5 s here, its
// first rows coming after about half a second.
TEST(TheRealProgramDuringALoad, YesToTheCloseQuestionEndsItWhileItStillLists) {
  constexpr int kFiles = 300000;
  test::TempFolder temp;
  temp.Folder(u"wiele");
  temp.EmptyFiles(u"wiele", u"plik", kFiles);
  const std::wstring folder(ui::Wide(temp / u"wiele"));
  const std::wstring progress = folder + L" \u2014 wczytano ";

  const struct {
    const char* name;
    bool sessionEnd;
  } cases[] = {{"the close box", false}, {"the end of the session", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::Program program;
    ASSERT_TRUE(program.Started()) << program.Why();
    HWND window = program.MainWindow();
    ASSERT_NE(window, nullptr) << "the program showed no window";
    ::WaitForInputIdle(program.Handle(), 5000);
    HWND list = ::FindWindowExW(window, nullptr, L"ListBox", nullptr);
    HWND label = ChildOf(window, L"Static", L"Katalog");
    HWND load = ChildOf(window, L"Button", L"Wczytaj");
    HWND folders = ChildOf(window, L"Button", L"Pokaż foldery, inaczej pliki");
    ASSERT_TRUE(list != nullptr && label != nullptr && load != nullptr && folders != nullptr);
    ::SendMessageW(folders, BM_CLICK, 0, 0);
    ASSERT_EQ(::SendMessageW(folders, BM_GETCHECK, 0, 0), BST_UNCHECKED) << "files are listed";

    // The folder dialog is modal: the click is posted.
    ::PostMessageW(load, BM_CLICK, 0, 0);
    HWND dialog = test::WaitFor([&] {
      for (HWND box : test::TopWindowsOf(program.Id(), L"#32770"))
        if (ChildOf(box, L"Static", L"Wybierz katalog ....") != nullptr) return box;
      return HWND{};
    });
    ASSERT_NE(dialog, nullptr) << "no folder dialog";
    const std::string picked = test::PickFolder(dialog, program.Handle(), folder);
    ASSERT_EQ(picked, "") << "folder dialog: " << picked;
    ASSERT_TRUE(test::WaitFor([&] {
      return RowsOf(list) > 0 && test::TextOf(label).starts_with(progress);
    })) << "the Load's rows and progress never showed; the label says "
        << test::Narrow(test::TextOf(label));

    DWORD_PTR answer = 2;
    std::thread querying;
    struct Joined {
      std::thread& thread;
      ~Joined() {
        if (thread.joinable()) thread.join();
      }
    } joined{querying};
    if (c.sessionEnd) {
      querying = std::thread([&answer, window] {
        if (!::SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_CLOSEAPP, SMTO_NORMAL,
                                   30000, &answer))
          answer = 2;
      });
    } else {
      // What the close box sends (Windows' own, or under Wine the window manager's).
      ::PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    }
    HWND box = program.TopWindow(L"#32770", kCloseCaption);
    ASSERT_NE(box, nullptr) << "the close question did not come";
    EXPECT_EQ(BoxText(box), kCloseQuestion);

    const LRESULT rowsWhenAsked = RowsOf(list);
    // Rows go on coming while the box is up; a Load held by the box would add none.
    test::WaitFor([&] { return RowsOf(list) > rowsWhenAsked; }, 10000);
    const LRESULT rowsLater = RowsOf(list);
    const std::wstring labelLater = test::TextOf(label);
    EXPECT_GT(rowsLater, rowsWhenAsked) << "rows kept coming while the box was up";
    ASSERT_TRUE(labelLater.starts_with(progress))
        << "the Load still ran as the question was answered; the label says "
        << test::Narrow(labelLater);
    ASSERT_LT(rowsLater, kFiles);

    ::PostMessageW(::GetDlgItem(box, IDYES), BM_CLICK, 0, 0);
    if (c.sessionEnd) {
      querying.join();
      EXPECT_EQ(answer, static_cast<DWORD_PTR>(TRUE)) << "Yes lets the session end";
      // The system tells the program that the session ends now.
      DWORD_PTR ignored = 0;
      ::SendMessageTimeoutW(window, WM_ENDSESSION, TRUE, ENDSESSION_CLOSEAPP, SMTO_NORMAL, 15000,
                            &ignored);
    }
    EXPECT_EQ(program.ExitCode(test::kLongWait), 0u) << "the program ended with status 0";
  }
}

// What a share whose reading is stuck lets the test see and do. The share belongs to the Load's
// threads; this outlives it.
struct StuckState {
  StuckState() = default;
  ~StuckState() { ::CloseHandle(release); }
  StuckState(const StuckState&) = delete;
  StuckState& operator=(const StuckState&) = delete;

  HANDLE release = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<bool> waiting{false};  // inside the call that does not return
  std::atomic<bool> returned{false};
  std::atomic<int> cancels{0};
  std::atomic<bool> freed{false};
};

// A share whose folder gives `before` files and then stops answering: its next call waits until
// the test lets it go, and no cancelling ends it, as a server that has gone can leave a call the
// system cannot end.
class StuckShare final : public test::FakeShare {
 public:
  StuckShare(int before, std::shared_ptr<StuckState> state)
      : before_(before), state_(std::move(state)) {}
  ~StuckShare() override { state_->freed = true; }

  spisator::core::FindResult FindNext(spisator::core::DirectoryEntry& entry) override {
    if (given_ == before_) {
      state_->waiting = true;
      ::WaitForSingleObject(state_->release, INFINITE);
      state_->waiting = false;
      state_->returned = true;
      return spisator::core::kNoMoreEntries;
    }
    name_ = u"plik" + spisator::core::IntToText(given_++) + u".dat";
    entry.name = name_;
    entry.attributes = FILE_ATTRIBUTE_ARCHIVE;
    return spisator::core::kFoundEntry;
  }
  void FindClose() override {}
  void CancelWaits() override { ++state_->cancels; }

 private:
  const int before_;
  int given_ = 0;
  std::u16string name_;
  const std::shared_ptr<StuckState> state_;
};

constexpr int kRowsBeforeTheStuckCall = 300;

// Twenty WM_NULL round trips to `window` from another thread, each beside one to an idle
// thread's window (testkit/answer_clock.h), while this thread handles the window's messages: the
// first is sent once it does.
std::unique_ptr<test::AnswerClock> TimeAnswers(HWND window) {
  const test::ReferenceWindow reference;
  auto clock = std::make_unique<test::AnswerClock>(window, reference.Handle());
  std::atomic<bool> done{false};
  std::atomic<bool> handling{false};
  std::thread asking([&] {
    test::WaitFor([&] { return handling.load(); }, 60000);
    for (int i = 0; i < 20; ++i) {
      clock->Look(2000);
      ::Sleep(25);
    }
    done = true;
  });
  test::PumpUntil(
      [&] {
        handling = true;
        return done.load();
      },
      60000);
  asking.join();
  return clock;
}

// The program's own window lists a share that stops answering after a few hundred files, and is
// closed (after an Esc, or while the Load runs); the share is let go at the end.
void CloseTheWindowOfALoadStuckInAShare(bool escFirst) {
  TForm1* form = test::StartMainWindow();
  ASSERT_NE(form, nullptr) << "no main window: another instance runs";
  form->CheckBox1.SetChecked(false);
  ::SetForegroundWindow(form->Handle());
  ::SetFocus(form->ListBox1.Handle());
  test::Pump();
  const HWND window = form->Handle();

  const auto state = std::make_shared<StuckState>();
  {
    struct Sizes final : spisator::core::FileSizeLookup {
      std::uint64_t QueryFileSize(std::u16string_view) override { return 1024; }
    };
    form->ListFolder(u"\\\\serwer\\udział, który zniknął",
                     std::make_shared<StuckShare>(kRowsBeforeTheStuckCall, state),
                     std::make_shared<Sizes>());
  }
  EXPECT_TRUE(test::PumpUntil(
      [&] { return state->waiting && form->ListBox1.Items.Count() == kRowsBeforeTheStuckCall; },
      10000))
      << "the rows before the stuck call are listed";
  const auto answers = TimeAnswers(window);
  EXPECT_EQ(answers->Unanswered(), 0) << "the window answers while the reading is stuck";
  // Within 100 ms more than a thread that only answers: what the window's thread was busy or
  // blocked, not what the machine made every thread wait.
  EXPECT_LE(answers->WindowMs(), 100.0 + answers->ReferenceMs())
      << "the window answers at once while the reading is stuck: " << answers->Figures();
  EXPECT_TRUE(form->Loading());

  if (escFirst) {
    test::Press(VK_ESCAPE);
    // Timed from here, where this thread goes on to handle the window's messages.
    const long long pressed = test::Ticks();
    EXPECT_TRUE(test::PumpUntil([&] { return !form->Loading(); }, 5000)) << "Esc ends the Load";
    EXPECT_LT(test::TicksToMs(test::Ticks() - pressed), 500.0);
    EXPECT_TRUE(state->waiting) << "the Load ended while the reading still waited";
    EXPECT_GE(state->cancels, 1) << "the stop asked the share to end its waits";
    EXPECT_EQ(form->ListBox1.Items.Count(), kRowsBeforeTheStuckCall) << "its rows stay";
    EXPECT_EQ(test::Beeps(), 0);
    EXPECT_TRUE(test::MessageBoxes().shown.empty());
  }

  // The close question answered Yes: the window goes, the stuck call is left to end by itself.
  test::MessageBoxes().answer = IDYES;
  const long long closing = test::Ticks();
  form->Close();
  // Destroying a shown window takes about 2 s on a bare X server.
  EXPECT_LT(test::TicksToSeconds(test::Ticks() - closing), 10.0);
  EXPECT_FALSE(::IsWindow(window)) << "the window is gone";
  EXPECT_EQ(test::MessageBoxes().shown.size(), 1u);
  if (!test::MessageBoxes().shown.empty()) {
    EXPECT_EQ(test::MessageBoxes().shown[0].text, ui::FromWide(kCloseQuestion));
  }
  EXPECT_TRUE(state->waiting) << "it closed while the reading still waited";
  EXPECT_GE(state->cancels, 1) << "the share was asked to end its waits";
  EXPECT_FALSE(state->freed) << "the share stays with the thread inside it";

  // The share answers at last: the Load's threads end and free what they hold.
  ::SetEvent(state->release);
  for (int waited = 0; waited < 10000 && !state->freed; waited += 20) ::Sleep(20);
  EXPECT_TRUE(state->returned);
  EXPECT_TRUE(state->freed) << "the Load's threads ended once the share answered";
}

// Runs the case above in a child process of this binary, where closing the window ends the
// program as it ends spisator.exe.
[[noreturn]] void InAChildCloseTheWindowOfALoadStuckInAShare(bool escFirst) {
  test::ExitWithTheChecks([escFirst] { CloseTheWindowOfALoadStuckInAShare(escFirst); });
}

TEST(ALoadStuckInAShare, LeavesTheWindowAnsweringEndsAtOnceWithEscAndLetsTheWindowClose) {
  const struct {
    const char* name;
    bool escFirst;
  } cases[] = {{"Esc, then the close", true}, {"the close while the Load runs", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(InAChildCloseTheWindowOfALoadStuckInAShare(c.escFirst), testing::ExitedWithCode(0),
                "");
  }
}

}  // namespace

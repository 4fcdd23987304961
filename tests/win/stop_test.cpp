// How a Load ends when the window hears nothing from it, and when it is stopped while a share is
// stuck: posts the system refuses, and Esc, a close answered "Tak" and the end of the session
// whatever the stuck call does after the stop. A close and the end of the session end the
// application, so every case runs in a child process of this binary, which makes no window of
// its own (one instance runs per session).
#include <windows.h>
#include <shlobj.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "core/size_label.h"
#include "core/text.h"
#include "input.h"
#include "listing/file_system.h"
#include "support/app_fixture.h"
#include "support/fake_share.h"
#include "support/in_a_child.h"
#include "temp_folder.h"
#include "ui/text_convert.h"

namespace {

constexpr char16_t kSharePath[] = u"\\\\serwer\\udział, który zniknął";

// A share of `count` files "plik<i>.dat" of `i` bytes whose reading waits at entry `holdAt` in a
// call that does not return by itself. What the call does then is the share's `Stuck`: it goes
// on when the test lets it (Release), it returns ERROR_OPERATION_ABORTED once cancelled, or it
// fails with ERROR_NETNAME_DELETED once the test lets it, as a share that goes away as it is
// stopped. Under Wine, CancelSynchronousIo does not end a call stuck in a file system: the share
// stands in for what Windows does with the cancel.
class StuckShare final : public test::FakeShare, public spisator::core::FileSizeLookup {
 public:
  enum class Stuck { kUntilReleased, kAbortedByTheCancel, kFailsOnceReleased };

  StuckShare(int count, int holdAt, Stuck stuck) : count_(count), holdAt_(holdAt), stuck_(stuck) {}
  ~StuckShare() override {
    ::CloseHandle(released_);
    if (reader_ != nullptr) ::CloseHandle(reader_);
  }

  spisator::core::FindResult FindNext(spisator::core::DirectoryEntry& entry) override {
    if (next_ == holdAt_ && !heldOnce_) {
      heldOnce_ = true;
      reader_ = ::OpenThread(SYNCHRONIZE, FALSE, ::GetCurrentThreadId());
      waiting_ = true;
      ::WaitForSingleObject(released_, INFINITE);
      waiting_ = false;
      if (stuck_ == Stuck::kAbortedByTheCancel && aborted_)
        return spisator::core::FindFailed(ERROR_OPERATION_ABORTED);
      if (stuck_ == Stuck::kFailsOnceReleased)
        return spisator::core::FindFailed(ERROR_NETNAME_DELETED);
    }
    if (next_ == count_) return spisator::core::kNoMoreEntries;
    name_ = Name(next_++);
    entry.name = name_;
    entry.attributes = FILE_ATTRIBUTE_ARCHIVE;
    return spisator::core::kFoundEntry;
  }
  void FindClose() override {}
  // A cancel ends the call it reaches with "operation aborted". The cancelled thread may well
  // run on to its end before the cancel has returned to the window: the share makes that order
  // sure by waiting for the reader's thread to end, so the window learns how the Load ended only
  // after the failure is in.
  void CancelWaits() override {
    ++cancels_;
    if (stuck_ != Stuck::kAbortedByTheCancel || !waiting_ || aborted_.exchange(true)) return;
    ::SetEvent(released_);
    readerEndedInTheCancel_ = ::WaitForSingleObject(reader_, 10000) == WAIT_OBJECT_0;
  }
  // File i is i bytes long.
  std::uint64_t QueryFileSize(std::u16string_view path) override {
    std::uint64_t size = 0;
    for (std::size_t at = path.rfind(u"plik") + 4; at < path.size() && path[at] != u'.'; ++at)
      size = size * 10 + static_cast<std::uint64_t>(path[at] - u'0');
    return size;
  }
  unsigned LookupsInFlight(std::u16string_view) override { return 2; }

  static std::u16string Name(int i) { return u"plik" + spisator::core::IntToText(i) + u".dat"; }
  bool Waiting() const { return waiting_; }
  int Cancels() const { return cancels_; }
  bool ReaderEndedInTheCancel() const { return readerEndedInTheCancel_; }
  void Release() { ::SetEvent(released_); }
  // The reader's thread has ended (it went past the stuck call, then through the end of the
  // reading), within `ms` milliseconds.
  bool ReaderEnded(DWORD ms) const {
    return reader_ != nullptr && ::WaitForSingleObject(reader_, ms) == WAIT_OBJECT_0;
  }

 private:
  const int count_;
  const int holdAt_;
  const Stuck stuck_;
  const HANDLE released_ = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE reader_ = nullptr;  // set before `waiting_`
  std::atomic<bool> waiting_{false};
  std::atomic<bool> aborted_{false};
  std::atomic<bool> readerEndedInTheCancel_{false};
  std::atomic<int> cancels_{0};
  bool heldOnce_ = false;
  int next_ = 0;
  std::u16string name_;
};

// Lets the share go on whatever way the checks end, so no thread of its Load waits for ever.
struct ReleaseAtTheEnd {
  std::shared_ptr<StuckShare> share;
  ~ReleaseAtTheEnd() { share->Release(); }
};

// The main window of this child, with the files listed (not the folders) and the keys on the list.
TForm1* StartTheWindow() {
  TForm1* form = test::StartMainWindow();
  if (form == nullptr) return nullptr;
  form->CheckBox1.SetChecked(false);
  ::SetForegroundWindow(form->Handle());
  ::SetFocus(form->ListBox1.Handle());
  test::Pump();
  return form;
}

// Rows 0 to rows - 1 of the share are in the list, each with its own label.
void ExpectTheSharesFirstRows(TForm1& form, int rows) {
  ASSERT_EQ(form.ListBox1.Items.Count(), rows);
  ASSERT_EQ(form.SizeLabels->Count(), rows);
  for (int i = 0; i < rows; ++i) {
    ASSERT_EQ(form.ListBox1.Items.Get(i), StuckShare::Name(i)) << i;
    ASSERT_EQ(form.SizeLabels->Get(i), spisator::core::FormatSizeLabel(i, UserDecimalSeparator()))
        << i;
  }
}

// Whose posts of the Load are refused, as Windows refuses them once the window's queue holds
// 10,000 messages. Wine 8 sets no such limit (50,000 posts to one window were all taken in a
// probe here), so the form's post is stood in for: a refused post posts nothing.
enum class Refused { kThePipelines, kEveryOne };

// The timers the window's thread has taken from its queue for `timersOf`.
HWND timersOf = nullptr;
int timersTaken = 0;
LRESULT CALLBACK CountTimers(int code, WPARAM removed, LPARAM message) {
  const MSG& msg = *reinterpret_cast<const MSG*>(message);
  if (code == HC_ACTION && removed == PM_REMOVE && msg.message == WM_TIMER && msg.hwnd == timersOf)
    ++timersTaken;
  return ::CallNextHookEx(nullptr, code, removed, message);
}

void ALoadWhosePostsAreRefusedEndsWithEveryRow(Refused refused) {
  TForm1* form = StartTheWindow();
  ASSERT_NE(form, nullptr) << "no main window: another instance runs";
  // No progress and the pointer away from the window (no hint): the form's one timer is then the
  // Load's own look for rows.
  form->LoadFeedback = false;
  ::SetCursorPos(0, 0);
  timersOf = form->Handle();
  const HHOOK hook =
      ::SetWindowsHookExW(WH_GETMESSAGE, &CountTimers, nullptr, ::GetCurrentThreadId());
  ASSERT_NE(hook, nullptr);
  const DWORD windowThread = ::GetCurrentThreadId();
  std::atomic<int> refusedFromThePipeline{0};
  form->PostLoadMessage = [&, refused](HWND window, UINT message, WPARAM wParam,
                                       LPARAM lParam) -> BOOL {
    const bool fromThePipeline = ::GetCurrentThreadId() != windowThread;
    if (fromThePipeline) ++refusedFromThePipeline;
    // The window's posts to itself (the next slice of rows at once) are taken as the system
    // takes them: a post reported taken must come.
    if (!fromThePipeline && refused == Refused::kThePipelines)
      return ::PostMessageW(window, message, wParam, lParam);
    ::SetLastError(ERROR_NOT_ENOUGH_QUOTA);
    return FALSE;
  };
  if (refused == Refused::kEveryOne) {
    // A previous listing long enough to be emptied a slice at a time, each slice asking for the
    // next by a post.
    form->ListBox1.BeginUpdate();
    for (int i = 0; i < 100000; ++i) form->ListBox1.Items.Add(u"poprzedni");
    form->ListBox1.EndUpdate();
  }

  constexpr int kFiles = 2000;
  constexpr int kHeldAt = 300;
  auto share = std::make_shared<StuckShare>(kFiles, kHeldAt, StuckShare::Stuck::kUntilReleased);
  const ReleaseAtTheEnd released{share};
  form->ListFolder(kSharePath, share, share);
  // The window takes every row before the stuck call, then finds none: the next word from the
  // pipeline, which the system refuses, would be all that brings it back.
  ASSERT_TRUE(test::PumpUntil(
      [&] { return share->Waiting() && form->ListBox1.Items.Count() == kHeldAt; }, 10000))
      << "the rows before the stuck call came; the list has " << form->ListBox1.Items.Count();
  // Two looks later one has found no row: from then on only the pipeline's word or the window's
  // own timer brings the window back to the Load.
  const int timersBefore = timersTaken;
  EXPECT_TRUE(test::PumpUntil([&] { return timersTaken >= timersBefore + 2; }, 10000))
      << "the window looks again after finding no row";
  const int refusedBefore = refusedFromThePipeline;
  share->Release();
  EXPECT_TRUE(test::PumpUntil([&] { return !form->Loading(); }, 10000))
      << "the Load ended without a word from the pipeline; the list has "
      << form->ListBox1.Items.Count() << " rows";
  EXPECT_GT(refusedFromThePipeline, refusedBefore) << "the pipeline's word after the release";
  ExpectTheSharesFirstRows(*form, kFiles);
  EXPECT_EQ(form->Label1.Caption(), kSharePath);
  EXPECT_EQ(test::Beeps(), 1) << "a complete listing";
  EXPECT_TRUE(test::MessageBoxes().shown.empty());
  ::UnhookWindowsHookEx(hook);
}

TEST(ALoadWhosePostsAreRefused, EndsWithEveryRowThroughTheWindowsOwnTimer) {
  const struct {
    const char* name;
    Refused refused;
  } cases[] = {{"the pipeline's posts refused", Refused::kThePipelines},
               {"every post refused, after a long listing emptied", Refused::kEveryOne}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(
        test::ExitWithTheChecks([&c] { ALoadWhosePostsAreRefusedEndsWithEveryRow(c.refused); }),
        testing::ExitedWithCode(0), "");
  }
}

enum class Stop { kEsc, kCloseAnsweredYes, kSessionEnd };

constexpr wchar_t kCloseQuestion[] = L"Na pewno chcesz zamknąć program ?";

// The end of the session as the system brings it: WM_QUERYENDSESSION sent from another thread,
// the close question answered Yes, then WM_ENDSESSION, while the window's thread handles its
// messages. False when the window did not let the session end.
bool EndTheSession(HWND window) {
  std::atomic<bool> done{false};
  DWORD_PTR answer = FALSE;
  std::thread system([&] {
    if (::SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_CLOSEAPP, SMTO_NORMAL,
                              15000, &answer) &&
        answer == TRUE) {
      DWORD_PTR ignored = 0;
      ::SendMessageTimeoutW(window, WM_ENDSESSION, TRUE, ENDSESSION_CLOSEAPP, SMTO_NORMAL, 15000,
                            &ignored);
    }
    done = true;
  });
  test::PumpUntil([&] { return done.load(); }, 30000);
  system.join();
  return answer == TRUE;
}

// A Load stuck in a share after its first rows, stopped by `stop`; then the stuck call does what
// `stuck` says. Each time the stop is quiet: no box but the close question, no beep, the rows so
// far stay while the window does, and after Esc "Wczytaj" lists a folder again.
void AStopOfALoadStuckInAShareIsQuiet(Stop stop, StuckShare::Stuck stuck) {
  TForm1* form = StartTheWindow();
  ASSERT_NE(form, nullptr) << "no main window: another instance runs";
  const HWND window = form->Handle();
  constexpr int kHeldAt = 300;
  auto share = std::make_shared<StuckShare>(100000, kHeldAt, stuck);
  const ReleaseAtTheEnd released{share};
  form->ListFolder(kSharePath, share, share);
  ASSERT_TRUE(test::PumpUntil(
      [&] { return share->Waiting() && form->ListBox1.Items.Count() == kHeldAt; }, 20000))
      << "the rows before the stuck call came";
  ASSERT_TRUE(form->Loading());

  test::MessageBoxes().answer = IDYES;
  switch (stop) {
    case Stop::kEsc:
      test::Press(VK_ESCAPE);
      EXPECT_TRUE(test::PumpUntil([&] { return !form->Loading(); }, 5000)) << "Esc ends the Load";
      break;
    case Stop::kCloseAnsweredYes:
      // What the close box sends (Windows' own, or under Wine the window manager's).
      ::PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
      // Destroying a shown window takes about 2 s on a bare X server.
      EXPECT_TRUE(test::PumpUntil([&] { return !::IsWindow(window); }, 10000)) << "the window goes";
      break;
    case Stop::kSessionEnd:
      EXPECT_TRUE(EndTheSession(window)) << "Yes lets the session end";
      EXPECT_FALSE(form->Loading()) << "nothing waits for the Load";
      break;
  }
  EXPECT_GE(share->Cancels(), 1) << "the stop asked the share to end its waits";

  // What the stuck call does after the stop.
  switch (stuck) {
    case StuckShare::Stuck::kUntilReleased:
      EXPECT_TRUE(share->Waiting()) << "the call is still stuck";
      break;
    case StuckShare::Stuck::kAbortedByTheCancel:
      EXPECT_TRUE(share->ReaderEndedInTheCancel()) << "the cancel ended the call";
      break;
    case StuckShare::Stuck::kFailsOnceReleased:
      EXPECT_TRUE(share->Waiting()) << "the cancel did not reach the call";
      share->Release();
      EXPECT_TRUE(share->ReaderEnded(10000)) << "the call failed and the reading ended";
      break;
  }
  // Whatever that posted is handled.
  test::PumpFor(300);

  EXPECT_EQ(test::Beeps(), 0) << "no beep: the listing is not complete";
  if (stop == Stop::kEsc) {
    EXPECT_TRUE(test::MessageBoxes().shown.empty()) << "Esc asks and tells nothing";
  } else {
    ASSERT_EQ(test::MessageBoxes().shown.size(), 1u) << "only the close question";
    EXPECT_EQ(test::MessageBoxes().shown[0].text, ui::FromWide(kCloseQuestion));
  }
  if (stop == Stop::kCloseAnsweredYes) return;  // the rows went with the window
  ExpectTheSharesFirstRows(*form, kHeldAt);
  if (stop != Stop::kEsc) return;
  EXPECT_EQ(form->Label1.Caption(), kSharePath);

  // "Wczytaj" works again: a click on it lists the folder chosen in the (stood-in) dialog.
  test::TempFolder folder;
  folder.File(u"a.txt", 5);
  form->BrowseForFolder = [&folder](BROWSEINFOW&) -> PIDLIST_ABSOLUTE {
    return ::ILCreateFromPathW(ui::Wide(folder.Path()));
  };
  ASSERT_TRUE(form->Button1.Enabled());
  test::ClickAt(test::CentreOf(form->Button1.Handle()));
  EXPECT_TRUE(test::PumpUntil(
      [&] { return !form->Loading() && form->Label1.Caption() == folder.Path(); }, 10000))
      << "the click on \"Wczytaj\" listed the chosen folder";
  ASSERT_EQ(form->ListBox1.Items.Count(), 1);
  EXPECT_EQ(form->ListBox1.Items.Get(0), u"a.txt");
  EXPECT_EQ(test::Beeps(), 1);
  EXPECT_TRUE(test::MessageBoxes().shown.empty());
}

TEST(AStopOfALoadStuckInAShare, IsQuietWhateverTheStuckCallDoesAfterIt) {
  const struct {
    const char* name;
    Stop stop;
  } stops[] = {{"Esc", Stop::kEsc},
               {"a close answered Yes", Stop::kCloseAnsweredYes},
               {"the end of the session", Stop::kSessionEnd}};
  const struct {
    const char* name;
    StuckShare::Stuck stuck;
  } calls[] = {{"a call that never returns", StuckShare::Stuck::kUntilReleased},
               {"a call the cancel ends with 995", StuckShare::Stuck::kAbortedByTheCancel},
               {"a call that fails after the stop", StuckShare::Stuck::kFailsOnceReleased}};
  for (const auto& stop : stops)
    for (const auto& call : calls) {
      SCOPED_TRACE(testing::Message() << stop.name << ", " << call.name);
      EXPECT_EXIT(
          test::ExitWithTheChecks([&] { AStopOfALoadStuckInAShareIsQuiet(stop.stop, call.stuck); }),
          testing::ExitedWithCode(0), "");
    }
}

}  // namespace

// The three ways rows reach the clipboard, compared code unit by code unit.
#include <windows.h>
#include <shlobj.h>

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/app_fixture.h"
#include "child_process.h"
#include "clipboard.h"
#include "host.h"
#include "temp_folder.h"
#include "ui/text_convert.h"

namespace {

class ExportTest : public testing::Test {
 protected:
  void SetUp() override {
    test::ResetForm(form_);
    ASSERT_TRUE(test::PutOnClipboard(u"before"));
  }
  void Rows(const std::vector<std::u16string>& rows) {
    for (const auto& row : rows) {
      form_.ListBox1.Items.Add(row);
      form_.SizeLabels->Add(u"N\\A");
    }
  }
  // The clipboard's text; its item holds the text and one NUL.
  static std::u16string Clipboard() {
    const test::ClipboardText clip = test::ReadClipboard();
    EXPECT_TRUE(clip.present);
    EXPECT_GE(clip.bytes, (clip.text.size() + 1) * 2);
    return clip.text;
  }
  void ClickRow(int row) {
    const int height =
        static_cast<int>(::SendMessageW(form_.ListBox1.Handle(), LB_GETITEMHEIGHT, 0, 0));
    const LPARAM at = MAKELPARAM(20, row * height + height / 2);
    ::SendMessageW(form_.ListBox1.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::SendMessageW(form_.ListBox1.Handle(), WM_LBUTTONUP, 0, at);
    test::Pump();
  }

  TForm1& form_ = test::Form();
};

TEST_F(ExportTest, CopyButtonsOnTableOfLists) {
  struct Case {
    const char* name;
    std::vector<std::u16string> rows;
    std::u16string separator;
    std::u16string lines;
    std::u16string joined;
  };
  const Case cases[] = {
      {"empty list", {}, u", ", u"", u""},
      {"one row", {u"jeden"}, u", ", u"jeden\r\n", u"jeden"},
      {"three rows", {u"a", u"b", u"c"}, u", ", u"a\r\nb\r\nc\r\n", u"a, b, c"},
      {"no separator", {u"a", u"b", u"c"}, u"", u"a\r\nb\r\nc\r\n", u"abc"},
      {"Polish and beyond the BMP", {u"żółw", u"🐢"}, u" | ", u"żółw\r\n🐢\r\n", u"żółw | 🐢"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::ResetForm(form_);
    Rows(c.rows);
    form_.Edit1.SetCaption(c.separator);

    ASSERT_TRUE(test::PutOnClipboard(u"wartownik"));
    form_.Button2.Click();
    EXPECT_EQ(Clipboard(), c.lines);
    // Another sentinel between the two: an empty joined text must come from "Jako linię" itself.
    ASSERT_TRUE(test::PutOnClipboard(u"wartownik"));
    form_.Button3.Click();
    EXPECT_EQ(Clipboard(), c.joined);
    EXPECT_EQ(test::Beeps(), 2);
    EXPECT_TRUE(test::MessageBoxes().shown.empty());
  }
}

TEST_F(ExportTest, JoinUsesTheLiveSeparatorNotThePrefixOfTheListing) {
  test::TempFolder folder;
  folder.File(u"a.txt", 1);
  folder.File(u"b.txt", 1);
  form_.CheckBox1.SetChecked(false);
  form_.Edit1.SetCaption(u"x-");
  form_.BrowseForFolder = [&](BROWSEINFOW&) {
    return ::ILCreateFromPathW(ui::Wide(folder.Path()));
  };
  form_.Button1.Click();
  ASSERT_TRUE(test::WaitForLoad(form_));
  form_.BrowseForFolder = [](BROWSEINFOW& info) { return ::SHBrowseForFolderW(&info); };
  ASSERT_EQ(form_.ListBox1.Items.Count(), 2);

  form_.Edit1.SetCaption(u" + ");
  form_.Button3.Click();
  const std::u16string first = form_.ListBox1.Items.Get(0);
  const std::u16string second = form_.ListBox1.Items.Get(1);
  EXPECT_EQ(first.substr(0, 2), u"x-");
  EXPECT_EQ(Clipboard(), first + u" + " + second);
}

TEST_F(ExportTest, SelectingARowByMouseOrKeyCopiesItEachTime) {
  Rows({u"r0", u"r1", u"r2", u"r3", u"r4", u"r5", u"r6", u"r7"});
  ClickRow(2);
  EXPECT_EQ(Clipboard(), u"r2");
  ClickRow(5);
  EXPECT_EQ(Clipboard(), u"r5");
  ::SetFocus(form_.ListBox1.Handle());
  ::SendMessageW(form_.ListBox1.Handle(), WM_KEYDOWN, VK_DOWN, 0);
  ::SendMessageW(form_.ListBox1.Handle(), WM_KEYUP, VK_DOWN, 0);
  test::Pump();
  EXPECT_EQ(form_.ListBox1.ItemIndex(), 6);
  EXPECT_EQ(Clipboard(), u"r6");
  EXPECT_EQ(test::Beeps(), 0) << "selecting does not beep";
}

TEST_F(ExportTest, RowsAddedFromOutsideAreReadWhole) {
  Rows({u"short"});
  // Another program (or a screen reader's automation) may add rows by message; a row longer than
  // any before must still be read whole, never cut or written past its buffer.
  const std::u16string longRow(5000, u'L');
  ::SendMessageW(form_.ListBox1.Handle(), LB_ADDSTRING, 0,
                 reinterpret_cast<LPARAM>(longRow.c_str()));
  form_.SizeLabels->Add(u"N\\A");
  form_.Button2.Click();
  EXPECT_EQ(Clipboard(), u"short\r\n" + longRow + u"\r\n");
  form_.Button3.Click();
  EXPECT_EQ(Clipboard(), u"short" + longRow);
  EXPECT_EQ(form_.ListBox1.Items.Get(1), longRow);
}

TEST_F(ExportTest, SelectingInAnEmptyListCopiesNothing) {
  test::SelectRow(form_, -1);
  ClickRow(0);
  EXPECT_EQ(Clipboard(), u"before");
  EXPECT_TRUE(test::MessageBoxes().shown.empty());
}

// Keeps the clipboard open in another process for as long as it lives, or for `holdMs` after it
// has opened it, as clipboard managers and remote-desktop clients do after every change.
class ClipboardHeldElsewhere {
 public:
  explicit ClipboardHeldElsewhere(DWORD holdMs = 0)
      : held_(::CreateEventW(nullptr, TRUE, FALSE, L"SpisatorTest.ClipboardHeld")),
        release_(::CreateEventW(nullptr, TRUE, FALSE, L"SpisatorTest.ClipboardRelease")) {
    std::wstring line = L"\"" + test::BesideThisProgram(L"clipboard_holder.exe") + L"\"";
    if (holdMs != 0) line += L" " + std::to_wstring(holdMs);
    process_.emplace(line);
    if (!process_->Started()) {
      why_ = "the holder did not start: " + process_->Why();
      return;
    }
    WaitUntilHeld();
  }
  ~ClipboardHeldElsewhere() {
    ::SetEvent(release_);
    process_->ExitCode(15000);
    process_.reset();
    ::CloseHandle(held_);
    ::CloseHandle(release_);
  }
  ClipboardHeldElsewhere(const ClipboardHeldElsewhere&) = delete;
  ClipboardHeldElsewhere& operator=(const ClipboardHeldElsewhere&) = delete;
  // Empty while the other program holds the clipboard, else what went wrong.
  const std::string& Problem() const { return why_; }

 private:
  // This thread's messages are handled meanwhile: under Wine, another process's OpenClipboard
  // after this thread's window placed data waits (5 s here) until this thread looks at its queue.
  void WaitUntilHeld() {
    const HANDLE objects[] = {held_, process_->Handle()};
    const ULONGLONG end = ::GetTickCount64() + 15000;
    for (ULONGLONG now = ::GetTickCount64(); now < end; now = ::GetTickCount64()) {
      const DWORD result = ::MsgWaitForMultipleObjects(2, objects, FALSE,
                                                       static_cast<DWORD>(end - now), QS_ALLINPUT);
      if (result == WAIT_OBJECT_0) return;
      if (result == WAIT_OBJECT_0 + 1) {
        why_ = "the holder ended with code " + std::to_string(process_->ExitCode(0));
        return;
      }
      if (result != WAIT_OBJECT_0 + 2) {
        why_ = "waiting failed: " + std::to_string(result) + ", error " +
               std::to_string(::GetLastError());
        return;
      }
      test::Pump();
    }
    why_ = "the holder did not open the clipboard in 15 s";
  }

  HANDLE held_;
  HANDLE release_;
  std::optional<test::ChildProcess> process_;
  std::string why_;
};

TEST_F(ExportTest, ClipboardHeldByAnotherProgramShowsTheErrorAndGoesOn) {
  Rows({u"a", u"b"});
  {
    ClipboardHeldElsewhere other;
    ASSERT_EQ(other.Problem(), "");
    ::SendMessageW(form_.Button2.Handle(), BM_CLICK, 0, 0);
    ::SendMessageW(form_.Button3.Handle(), BM_CLICK, 0, 0);
    ::SendMessageW(form_.ListBox1.Handle(), LB_SETCURSEL, 1, 0);
    ::SendMessageW(form_.Handle(), WM_COMMAND,
                   MAKEWPARAM(::GetDlgCtrlID(form_.ListBox1.Handle()), LBN_SELCHANGE),
                   reinterpret_cast<LPARAM>(form_.ListBox1.Handle()));
    test::Pump();
  }
  ASSERT_EQ(test::MessageBoxes().shown.size(), 3u);
  for (const auto& shown : test::MessageBoxes().shown) {
    EXPECT_EQ(shown.text.substr(0, 23), u"Cannot open clipboard: ");
    EXPECT_GT(shown.text.size(), 24u) << "with the system's description";
  }
  EXPECT_EQ(test::Beeps(), 0);
  EXPECT_EQ(Clipboard(), u"before") << "nothing was placed";

  // And the program goes on.
  form_.Button2.Click();
  EXPECT_EQ(Clipboard(), u"a\r\nb\r\n");
  EXPECT_EQ(test::Beeps(), 1);
}

// The three copy actions, each as the user starts it: by a message to the control, so that an
// error goes through the window's own handling and reaches the message box.
struct CopyAction {
  const char* name;
  void (*start)(TForm1&);
  std::u16string text;  // on the clipboard afterwards, with the rows a, b and the separator "; "
  int beeps;
};

const CopyAction kCopyActions[] = {
    {"selecting a row", [](TForm1& form) { test::SelectRow(form, 1); }, u"b", 0},
    {"Do schowka", [](TForm1& form) { form.Button2.Click(); }, u"a\r\nb\r\n", 1},
    {"Jako linię", [](TForm1& form) { form.Button3.Click(); }, u"a; b", 1},
};

TEST_F(ExportTest, ClipboardHeldForAMomentIsWaitedFor) {
  for (const CopyAction& action : kCopyActions) {
    SCOPED_TRACE(action.name);
    test::ResetForm(form_);
    Rows({u"a", u"b"});
    form_.Edit1.SetCaption(u"; ");
    {
      // Long enough that the first attempt to open finds it held; well within the retries.
      ClipboardHeldElsewhere other(150);
      ASSERT_EQ(other.Problem(), "");
      action.start(form_);
      test::Pump();
    }
    EXPECT_TRUE(test::MessageBoxes().shown.empty());
    EXPECT_EQ(Clipboard(), action.text);
    EXPECT_EQ(test::Beeps(), action.beeps);
  }
}

// A clipboard that opens but cannot be emptied counts as one that did not open. That branch is not
// reached here: Wine's EmptyClipboard fails only when the calling thread has not opened the
// clipboard, which cannot happen right after the program's own successful OpenClipboard.
TEST_F(ExportTest, ClipboardHeldForSecondsShowsTheSystemsReasonAndPlacesNothing) {
  for (const CopyAction& action : kCopyActions) {
    SCOPED_TRACE(action.name);
    test::ResetForm(form_);
    Rows({u"a", u"b"});
    form_.Edit1.SetCaption(u"; ");
    ASSERT_TRUE(test::PutOnClipboard(u"before"));
    DWORD refusal = 0;
    {
      ClipboardHeldElsewhere other(3000);
      ASSERT_EQ(other.Problem(), "");
      // Asked for the same window as the program asks for (Wine lets any caller share an opening
      // made for no window).
      const BOOL opened = ::OpenClipboard(form_.Handle());
      refusal = ::GetLastError();
      if (opened) ::CloseClipboard();
      ASSERT_FALSE(opened) << "the other program holds the clipboard";
      action.start(form_);
      test::Pump();
    }
    ASSERT_EQ(test::MessageBoxes().shown.size(), 1u);
    // The box shows the system's text for the refusal, as Wine and English Windows give it, with
    // the full stop that every error message ends in.
    ASSERT_EQ(refusal, static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(test::MessageBoxes().shown[0].text,
              test::RunningUnderWine() ? u"Cannot open clipboard: Access denied."
                                       : u"Cannot open clipboard: Access is denied.");
    EXPECT_EQ(test::MessageBoxes().shown[0].flags, static_cast<UINT>(MB_OK | MB_ICONSTOP));
    EXPECT_EQ(test::Beeps(), 0);
    EXPECT_EQ(Clipboard(), u"before") << "nothing was emptied or placed";
  }
}

// Every copy replaces the whole clipboard: what another program placed in any format is gone,
// and only the text (with the forms the system makes from it) is left.
TEST_F(ExportTest, EveryCopyReplacesTheWholeClipboard) {
  const UINT privateFormat = ::RegisterClipboardFormatW(L"SpisatorTest.PrivateFormat");
  ASSERT_NE(privateFormat, 0u);
  for (const CopyAction& action : kCopyActions) {
    SCOPED_TRACE(action.name);
    test::ResetForm(form_);
    Rows({u"a", u"b"});
    form_.Edit1.SetCaption(u"; ");
    HGLOBAL data = ::GlobalAlloc(GMEM_MOVEABLE, 4);
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(::OpenClipboard(nullptr));
    ::EmptyClipboard();
    if (::SetClipboardData(privateFormat, data) == nullptr) ::GlobalFree(data);
    ::CloseClipboard();
    ASSERT_TRUE(::IsClipboardFormatAvailable(privateFormat));

    action.start(form_);
    test::Pump();

    EXPECT_TRUE(test::MessageBoxes().shown.empty());
    EXPECT_FALSE(::IsClipboardFormatAvailable(privateFormat));
    EXPECT_EQ(Clipboard(), action.text);
    ASSERT_TRUE(::OpenClipboard(nullptr));
    for (UINT format = ::EnumClipboardFormats(0); format != 0;
         format = ::EnumClipboardFormats(format)) {
      EXPECT_TRUE(format == CF_UNICODETEXT || format == CF_TEXT || format == CF_OEMTEXT ||
                  format == CF_LOCALE)
          << "format " << format;
    }
    ::CloseClipboard();
  }
}

}  // namespace

// The three ways rows reach the clipboard, compared code unit by code unit.
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/app_fixture.h"
#include "clipboard.h"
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
    form_.Edit1.SetText(c.separator);

    form_.Button2.Click();
    EXPECT_EQ(Clipboard(), c.lines);
    form_.Button3.Click();
    EXPECT_EQ(Clipboard(), c.joined);
    EXPECT_EQ(form_.JoinedLine, c.joined);
    EXPECT_EQ(test::Beeps(), 2);
    EXPECT_TRUE(test::MessageBoxes().shown.empty());
  }
}

TEST_F(ExportTest, JoinUsesTheLiveSeparatorNotThePrefixOfTheListing) {
  test::TempFolder folder;
  folder.File(u"a.txt", 1);
  folder.File(u"b.txt", 1);
  form_.CheckBox1.SetChecked(false);
  form_.Edit1.SetText(u"x-");
  form_.BrowseForFolder = [&](BROWSEINFOW&) {
    return ::ILCreateFromPathW(ui::Wide(folder.Path()));
  };
  form_.Button1.Click();
  form_.BrowseForFolder = [](BROWSEINFOW& info) { return ::SHBrowseForFolderW(&info); };
  ASSERT_EQ(form_.ListBox1.Items.Count(), 2);

  form_.Edit1.SetText(u" + ");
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
  form_.ListBox1Click(nullptr);
  ClickRow(0);
  EXPECT_EQ(Clipboard(), u"before");
  EXPECT_TRUE(test::MessageBoxes().shown.empty());
}

// Keeps the clipboard open in another process for as long as it lives.
class ClipboardHeldElsewhere {
 public:
  ClipboardHeldElsewhere()
      : held_(::CreateEventW(nullptr, TRUE, FALSE, L"SpisatorTest.ClipboardHeld")),
        release_(::CreateEventW(nullptr, TRUE, FALSE, L"SpisatorTest.ClipboardRelease")) {
    wchar_t self[MAX_PATH];
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path(self);
    path.resize(path.find_last_of(L'\\') + 1);
    path += L"clipboard_holder.exe";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    std::wstring line = L"\"" + path + L"\"";
    if (::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                         &startup, &process_))
      holding_ = ::WaitForSingleObject(held_, 15000) == WAIT_OBJECT_0;
  }
  ~ClipboardHeldElsewhere() {
    ::SetEvent(release_);
    if (process_.hProcess != nullptr) {
      ::WaitForSingleObject(process_.hProcess, 15000);
      ::CloseHandle(process_.hThread);
      ::CloseHandle(process_.hProcess);
    }
    ::CloseHandle(held_);
    ::CloseHandle(release_);
  }
  bool Holding() const { return holding_; }

 private:
  HANDLE held_;
  HANDLE release_;
  PROCESS_INFORMATION process_{};
  bool holding_ = false;
};

TEST_F(ExportTest, ClipboardHeldByAnotherProgramShowsTheErrorAndGoesOn) {
  Rows({u"a", u"b"});
  {
    ClipboardHeldElsewhere other;
    ASSERT_TRUE(other.Holding());
    ::SendMessageW(form_.Button2.Handle(), BM_CLICK, 0, 0);
    ::SendMessageW(form_.Button3.Handle(), BM_CLICK, 0, 0);
    ::SendMessageW(form_.ListBox1.Handle(), LB_SETCURSEL, 1, 0);
    ::SendMessageW(form_.Handle(), WM_COMMAND,
                   MAKEWPARAM(::GetDlgCtrlID(form_.ListBox1.Handle()), LBN_SELCHANGE),
                   reinterpret_cast<LPARAM>(form_.ListBox1.Handle()));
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

}  // namespace

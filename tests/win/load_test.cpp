// The Load command against real folders: the folder dialog is the only stand-in. Long Loads run
// over a slow generated share and are watched from another process.
#include <windows.h>
#include <shlobj.h>
#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/progress_text.h"
#include "core/size_label.h"
#include "core/text.h"
#include "listing/file_size.h"
#include "listing/file_system.h"
#include "listing/folder_item.h"
#include "listing/load.h"
#include "support/app_fixture.h"
#include "answer_clock.h"
#include "child_process.h"
#include "clipboard.h"
#include "clock.h"
#include "host.h"
#include "input.h"
#include "program.h"
#include "temp_folder.h"
#include "ui/text_convert.h"

namespace {

using Rows = std::vector<std::u16string>;

using ui::Wide;

std::string Utf8(const std::u16string& s) {
  std::string out(s.size() * 3 + 1, '\0');
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, Wide(s), static_cast<int>(s.size()), out.data(),
                                      static_cast<int>(out.size()), nullptr, nullptr);
  out.resize(static_cast<std::size_t>(n));
  return out;
}

struct Row {
  std::u16string line;
  std::u16string label;
  friend bool operator<(const Row& a, const Row& b) { return a.line < b.line; }
  friend bool operator==(const Row& a, const Row& b) = default;
};

void PrintTo(const Row& row, std::ostream* os) {
  *os << Utf8(row.line) << " | " << Utf8(row.label);
}

class LoadTest : public testing::Test {
 protected:
  void SetUp() override {
    test::ResetForm(form_);
    ChooseInTheDialog();
  }
  // The dialog stands in as a user picking `choice_`.
  void ChooseInTheDialog() {
    form_.BrowseForFolder = [this](BROWSEINFOW& info) -> PIDLIST_ABSOLUTE {
      seen_ = info;
      seenTitle_ = info.lpszTitle != nullptr ? ui::FromWide(info.lpszTitle) : u"";
      ++dialogs_;
      if (choice_.empty()) return nullptr;
      return ::ILCreateFromPathW(Wide(choice_));
    };
  }
  void TearDown() override {
    form_.BrowseForFolder = [](BROWSEINFOW& info) { return ::SHBrowseForFolderW(&info); };
    form_.ChosenFolderPath = &FolderItemPath;
  }

  // Picks `path` in the dialog and clicks "Wczytaj"; an empty path cancels the dialog.
  void Load(const std::u16string& path) {
    choice_ = path;
    form_.Button1.Click();
    ASSERT_TRUE(test::WaitForLoad(form_));
  }

  // The rows with their labels, sorted by line: the file system decides the order of a listing.
  std::vector<Row> Sorted() const {
    std::vector<Row> rows = InOrder();
    std::sort(rows.begin(), rows.end());
    return rows;
  }
  std::vector<Row> InOrder() const {
    EXPECT_EQ(form_.ListBox1.Items.Count(), form_.SizeLabels->Count()) << "every row has its label";
    std::vector<Row> rows;
    for (int i = 0; i < form_.ListBox1.Items.Count(); ++i)
      rows.push_back({form_.ListBox1.Items.Get(i), form_.SizeLabels->Get(i)});
    return rows;
  }

  TForm1& form_ = test::Form();
  test::TempFolder folder_;
  std::u16string choice_;
  BROWSEINFOW seen_{};
  std::u16string seenTitle_;
  int dialogs_ = 0;
};

TEST_F(LoadTest, AsksForAFolderAndListsItWithThePathInTheLabel) {
  folder_.Folder(u"sub");
  Load(folder_.Path());

  EXPECT_EQ(dialogs_, 1);
  EXPECT_EQ(seenTitle_, u"Wybierz katalog ....");
  EXPECT_EQ(seen_.ulFlags, static_cast<UINT>(BIF_BROWSEINCLUDEURLS));
  EXPECT_EQ(seen_.hwndOwner, form_.Handle());
  EXPECT_EQ(seen_.pidlRoot, nullptr);
  EXPECT_EQ(seen_.pszDisplayName, nullptr);
  EXPECT_EQ(seen_.lpfn, nullptr);

  EXPECT_EQ(Sorted(), (std::vector<Row>{{u"sub", u"N\\A"}}));
  EXPECT_EQ(form_.Label1.Caption(), folder_.Path());
  EXPECT_EQ(form_.Label1.Hint, folder_.Path());
  EXPECT_EQ(test::Beeps(), 1);
}

TEST_F(LoadTest, CancelOrAFolderWithoutPathChangesNothing) {
  folder_.Folder(u"kept");
  Load(folder_.Path());
  const auto before = InOrder();
  form_.Edit1.SetCaption(u"changed");

  Load(u"");  // cancel
  EXPECT_EQ(InOrder(), before);
  EXPECT_EQ(form_.Label1.Caption(), folder_.Path());
  EXPECT_EQ(form_.Prefix, u"");
  EXPECT_EQ(test::Beeps(), 1) << "only the first load beeps";

  // "This PC" has no file-system path: it lists nothing instead of the current drive's root.
  form_.BrowseForFolder = [](BROWSEINFOW&) {
    PIDLIST_ABSOLUTE computer = nullptr;
    ::SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &computer);
    return computer;
  };
  form_.Button1.Click();
  ASSERT_TRUE(test::WaitForLoad(form_));
  EXPECT_EQ(InOrder(), before);
  EXPECT_EQ(form_.Label1.Caption(), folder_.Path());
  EXPECT_EQ(test::Beeps(), 1);
  EXPECT_TRUE(test::MessageBoxes().shown.empty()) << "quietly, like a cancel";
}

TEST_F(LoadTest, FolderModeLeavesOutDotsAndTheFourSystemFoldersInAnyCase) {
  for (const char16_t* name : {u"$Recycle.Bin", u"recycler", u"SYSTEM VOLUME INFORMATION",
                               u"$winreagent", u"Recovery", u"desktop.ini", u"zwykły"})
    folder_.Folder(name);
  folder_.File(u"file.txt", 10);
  ::SetFileAttributesW(Wide(folder_ / u"Recovery"), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);

  Load(folder_.Path());
  EXPECT_EQ(
      Sorted(),
      (std::vector<Row>{{u"Recovery", u"N\\A"}, {u"desktop.ini", u"N\\A"}, {u"zwykły", u"N\\A"}}));

  form_.CheckBox2.SetChecked(true);
  Load(folder_.Path());
  EXPECT_EQ(Sorted().size(), 7u) << "with system folders shown, every folder but . and ..";
}

TEST_F(LoadTest, FileModeShowsRealSizesForEveryKindOfName) {
  const std::u16string longName = std::u16string(240, u'd') + u".txt";
  folder_.File(u"zażółć gęślą.txt", 1536);
  folder_.File(u"αβγ.txt", 1);
  folder_.File(u"文件.txt", 1023);
  folder_.File(longName, 1152);
  folder_.File(u"empty.bin", 0);
  folder_.File(u"Desktop.INI", 5);
  folder_.SparseFile(u"big.iso", 5ull << 30);
  folder_.Folder(u"folder");
  ASSERT_GT((folder_ / longName).size(), 260u);

  form_.CheckBox1.SetChecked(false);
  Load(folder_.Path());
  EXPECT_EQ(Sorted(), (std::vector<Row>{{u"big.iso", u"5.00 (GB)"},
                                        {longName, u"1.13 (KB)"},
                                        {u"empty.bin", u"N\\A"},
                                        {u"zażółć gęślą.txt", u"1.50 (KB)"},
                                        {u"αβγ.txt", u"1 (B)"},
                                        {u"文件.txt", u"1023 (B)"}}));
}

TEST_F(LoadTest, AFileHeldOpenWithoutSharingStillShowsItsSize) {
  folder_.File(u"locked.dat", 2048);
  HANDLE held = ::CreateFileW(Wide(folder_ / u"locked.dat"), GENERIC_READ | GENERIC_WRITE, 0,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  // Opening it for reading is refused: the old way to ask its size would show "N\A".
  HANDLE reader = ::CreateFileW(Wide(folder_ / u"locked.dat"), GENERIC_READ, FILE_SHARE_READ,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_EQ(reader, INVALID_HANDLE_VALUE);
  if (reader != INVALID_HANDLE_VALUE) ::CloseHandle(reader);

  form_.CheckBox1.SetChecked(false);
  Load(folder_.Path());
  ::CloseHandle(held);
  EXPECT_EQ(Sorted(), (std::vector<Row>{{u"locked.dat", u"2.00 (KB)"}}));
}

// Under Wine a link made on the host looks like a plain file (the target's size, no reparse-point
// attribute), so this Load never reaches the branch that sizes a link through its target; the
// next test drives that branch.
TEST_F(LoadTest, ALinkShowsItsTargetsSizeAndALinkToNowhereNone) {
  folder_.File(u"target.bin", 300);
  folder_.Link(u"link.bin", u"target.bin");
  folder_.Link(u"dangling.bin", u"nothing.bin");
  form_.CheckBox1.SetChecked(false);
  Load(folder_.Path());
  std::vector<Row> expected;
  // Wine does not report a link to nowhere at all; Windows lists it, with no size.
  if (!test::RunningUnderWine()) expected.push_back({u"dangling.bin", u"N\\A"});
  expected.push_back({u"link.bin", u"300 (B)"});
  expected.push_back({u"target.bin", u"300 (B)"});
  EXPECT_EQ(Sorted(), expected);
  EXPECT_EQ(TForm1::QueryFileSize(folder_ / u"link.bin"), 300u);
  EXPECT_EQ(TForm1::QueryFileSize(folder_ / u"dangling.bin"), 0u);
}

// On Windows a symbolic link is a reparse point whose attributes describe the link itself (size
// 0), and the size must be read through it, while every other reparse point (a cloud placeholder,
// a deduplicated file, an app alias) is a file of its own that must not be opened. Wine 8 makes no
// reparse point: CreateSymbolicLinkW reports success and makes nothing, FSCTL_SET_REPARSE_POINT (a
// junction) answers ERROR_NOT_SUPPORTED, host links look like plain files, and no entry carries a
// tag. Nor does it refuse an attribute query with a sharing violation, as Windows does for
// pagefile.sys. So these branches are driven with what the attribute query would report: its
// attributes or its error, and the tag of the entry, over real files.
TEST_F(LoadTest, ALinkIsSizedThroughItsTargetAndEveryOtherReparsePointByItsOwnAttributes) {
  folder_.File(u"target.bin", 300);
  folder_.File(u"entry.bin", 4321);
  folder_.Folder(u"dir");
  const auto attributes = [](DWORD bits, DWORD size, DWORD high = 0) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    data.dwFileAttributes = bits;
    data.nFileSizeLow = size;
    data.nFileSizeHigh = high;
    return data;
  };
  constexpr DWORD kReparse = FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_ARCHIVE;
  // A placeholder whose contents are not on the disk: its attributes carry the size.
  constexpr DWORD kPlaceholder = kReparse | FILE_ATTRIBUTE_OFFLINE;
  const struct {
    const char* name;
    std::u16string path;
    WIN32_FILE_ATTRIBUTE_DATA data;
    DWORD error;
    DWORD tag;
    std::uint64_t size;
  } cases[] = {
      {"a symbolic link to a file: its target's size", folder_ / u"target.bin",
       attributes(kReparse, 0), ERROR_SUCCESS, IO_REPARSE_TAG_SYMLINK, 300},
      {"a mount point: followed like a link", folder_ / u"target.bin", attributes(kReparse, 0),
       ERROR_SUCCESS, IO_REPARSE_TAG_MOUNT_POINT, 300},
      {"a link to nowhere", folder_ / u"nothing.bin", attributes(kReparse, 0), ERROR_SUCCESS,
       IO_REPARSE_TAG_SYMLINK, 0},
      {"a link that leads to a folder", folder_ / u"dir", attributes(kReparse, 0), ERROR_SUCCESS,
       IO_REPARSE_TAG_SYMLINK, 0},
      {"a cloud placeholder: its own size, not opened", folder_ / u"target.bin",
       attributes(kPlaceholder, 77, 2), ERROR_SUCCESS, IO_REPARSE_TAG_CLOUD_6, (2ull << 32) + 77},
      {"a cloud placeholder whose file is not there to open", folder_ / u"nothing.bin",
       attributes(kPlaceholder, 77), ERROR_SUCCESS, IO_REPARSE_TAG_CLOUD, 77},
      {"a deduplicated file: its own size", folder_ / u"target.bin", attributes(kReparse, 88),
       ERROR_SUCCESS, IO_REPARSE_TAG_DEDUP, 88},
      {"an app alias: its own size", folder_ / u"target.bin", attributes(kReparse, 99),
       ERROR_SUCCESS, IO_REPARSE_TAG_APPEXECLINK, 99},
      {"a reparse point whose tag could not be read: its own size", folder_ / u"target.bin",
       attributes(kReparse, 55), ERROR_SUCCESS, 0, 55},
      {"a plain file: the size its attributes give", folder_ / u"target.bin",
       attributes(FILE_ATTRIBUTE_ARCHIVE, 77), ERROR_SUCCESS, 0, 77},
      {"a folder", folder_ / u"dir", attributes(FILE_ATTRIBUTE_DIRECTORY, 77), ERROR_SUCCESS, 0, 0},
      {"held by the system: the size of its directory entry", folder_ / u"entry.bin",
       attributes(0, 0), ERROR_SHARING_VIOLATION, 0, 4321},
      {"held by the system, a folder", folder_ / u"dir", attributes(0, 0), ERROR_SHARING_VIOLATION,
       0, 0},
      {"held by the system and gone from its folder", folder_ / u"nothing.bin", attributes(0, 0),
       ERROR_SHARING_VIOLATION, 0, 0},
      {"held, a wildcard in the name matches no other entry", folder_ / u"entr?.bin",
       attributes(0, 0), ERROR_SHARING_VIOLATION, 0, 0},
      {"access denied: no size, though the entry has one", folder_ / u"entry.bin", attributes(0, 0),
       ERROR_ACCESS_DENIED, 0, 0},
      {"not found", folder_ / u"nothing.bin", attributes(0, 0), ERROR_FILE_NOT_FOUND, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SizeFromAttributes(test::Long(c.path), c.data, c.error, c.tag), c.size) << c.name;
  }
  // Where the system can make a link, the whole lookup goes that way.
  if (!test::RunningUnderWine() &&
      ::CreateSymbolicLinkW(Wide(folder_ / u"real-link.bin"), Wide(folder_ / u"target.bin"),
                            SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) {
    ASSERT_TRUE(::GetFileAttributesW(Wide(folder_ / u"real-link.bin")) &
                FILE_ATTRIBUTE_REPARSE_POINT);
    EXPECT_EQ(TForm1::QueryFileSize(folder_ / u"real-link.bin"), 300u);
  }
}

// What the system holds open at a drive root refuses even its attributes on Windows, and shows the
// size of its entry; where there is no such file (Wine has none), there is nothing to look at.
TEST_F(LoadTest, TheSystemsOwnFilesAtTheDriveRootShowTheSizeOfTheirEntries) {
  wchar_t windows[MAX_PATH]{};
  ASSERT_NE(::GetWindowsDirectoryW(windows, MAX_PATH), 0u);
  const std::u16string root = ui::FromWide(windows).substr(0, 3);
  int held = 0;
  for (const char16_t* name : {u"pagefile.sys", u"hiberfil.sys", u"swapfile.sys"}) {
    const std::u16string path = root + name;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (::GetFileAttributesExW(Wide(path), GetFileExInfoStandard, &data) ||
        ::GetLastError() != ERROR_SHARING_VIOLATION)
      continue;
    ++held;
    WIN32_FIND_DATAW entry{};
    HANDLE find = ::FindFirstFileW(Wide(path), &entry);
    ASSERT_NE(find, INVALID_HANDLE_VALUE) << Utf8(path);
    ::FindClose(find);
    const std::uint64_t size =
        (static_cast<std::uint64_t>(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow;
    EXPECT_EQ(TForm1::QueryFileSize(path), size) << Utf8(path);
  }
  if (held == 0) GTEST_SKIP() << "no file held by the system at " << Utf8(root);
}

// The size labels take the decimal separator of the user's locale at every Load.
class UserDecimalSeparator {
 public:
  explicit UserDecimalSeparator(const wchar_t* separator) {
    ::GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, saved_, 8);
    set_ = ::SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator) != FALSE;
  }
  ~UserDecimalSeparator() { ::SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, saved_); }
  UserDecimalSeparator(const UserDecimalSeparator&) = delete;
  UserDecimalSeparator& operator=(const UserDecimalSeparator&) = delete;
  bool set() const { return set_; }

 private:
  wchar_t saved_[8]{};
  bool set_ = false;
};

TEST_F(LoadTest, SizesShowTheDecimalSeparatorOfTheUsersLocale) {
  folder_.File(u"half.bin", 1536);
  folder_.File(u"bytes.bin", 512);
  form_.CheckBox1.SetChecked(false);
  {
    const UserDecimalSeparator comma(L",");
    ASSERT_TRUE(comma.set());
    Load(folder_.Path());
    EXPECT_EQ(Sorted(),
              (std::vector<Row>{{u"bytes.bin", u"512 (B)"}, {u"half.bin", u"1,50 (KB)"}}));
  }
  Load(folder_.Path());
  wchar_t restored[8]{};
  ::GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, restored, 8);
  const std::u16string separator(reinterpret_cast<const char16_t*>(restored));
  EXPECT_EQ(Sorted()[1], (Row{u"half.bin", u"1" + separator + u"50 (KB)"}));
}

TEST_F(LoadTest, QueryFileSizeGivesZeroForWhatIsNoRegularFile) {
  folder_.Folder(u"dir");
  folder_.File(u"seven.bin", 7);
  EXPECT_EQ(TForm1::QueryFileSize(folder_ / u"seven.bin"), 7u);
  EXPECT_EQ(TForm1::QueryFileSize(folder_ / u"missing.bin"), 0u);
  EXPECT_EQ(TForm1::QueryFileSize(folder_ / u"dir"), 0u);
  EXPECT_EQ(TForm1::QueryFileSize(folder_.Path() + u"\\\\seven.bin"), 7u)
      << "a drive root gives two separators";
}

TEST_F(LoadTest, LinesTakeNumberPrefixSuffixAndAnchorFormFromTheOptions) {
  folder_.File(u"report.pdf", 3);
  form_.CheckBox1.SetChecked(false);

  struct Case {
    const char* name;
    bool numbered, anchor, withoutExtension;
    std::u16string line;
  };
  const Case cases[] = {
      {"plain", false, false, true, u"<li>report.pdf;"},
      {"numbered wins over anchor", true, true, true, u"1<li>report.pdf;"},
      {"anchor without extension", false, true, true, u"<li>report.pdf\">report</a>;"},
      {"anchor with extension", false, true, false, u"<li>report.pdf\">report.pdf</a>;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    form_.Edit1.SetCaption(u"<li>");
    form_.Edit2.SetCaption(u";");
    form_.CheckBox3.SetChecked(c.numbered);
    form_.CheckBox4.SetChecked(c.anchor);
    form_.CheckBox5.SetChecked(c.withoutExtension);
    Load(folder_.Path());
    EXPECT_EQ(Sorted(), (std::vector<Row>{{c.line, u"3 (B)"}}));
  }
  EXPECT_EQ(form_.Prefix, u"<li>");
  EXPECT_EQ(form_.Suffix, u";");
}

TEST_F(LoadTest, NumbersFollowTheRowsInTheOrderOfTheFileSystem) {
  for (const char16_t* name : {u"a.txt", u"b.txt", u"c.txt", u"d.txt"}) folder_.File(name, 1);
  form_.CheckBox1.SetChecked(false);
  form_.CheckBox3.SetChecked(true);
  Load(folder_.Path());

  // The file system's own order, with nothing sorted.
  std::vector<std::u16string> expected;
  WIN32_FIND_DATAW data;
  HANDLE find = ::FindFirstFileW(Wide(folder_.Path() + u"\\*.*"), &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  do {
    const std::u16string name = ui::FromWide(data.cFileName);
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
      expected.push_back(spisator::core::IntToText(static_cast<int>(expected.size()) + 1) + name);
  } while (::FindNextFileW(find, &data));
  ::FindClose(find);

  std::vector<std::u16string> lines;
  for (const Row& row : InOrder()) lines.push_back(row.line);
  EXPECT_EQ(lines, expected);
}

TEST_F(LoadTest, ExtensionFilterIncludesOrExcludes) {
  for (const char16_t* name : {u"a.txt", u"B.TxT", u"c.pdf", u"README"}) folder_.File(name, 2);
  form_.CheckBox1.SetChecked(false);

  struct Case {
    const char* name;
    std::u16string memo;
    bool exclude;
    std::vector<std::u16string> lines;
  };
  const Case cases[] = {
      {"no lines keeps all", u"", false, {u"B.TxT", u"README", u"a.txt", u"c.pdf"}},
      {"TXT matches any ASCII case", u"TXT", false, {u"B.TxT", u"a.txt"}},
      {"a typed dot matches nothing", u".txt", false, {}},
      {"two matching lines list twice",
       u"txt\r\nTXT",
       false,
       {u"B.TxT", u"B.TxT", u"a.txt", u"a.txt"}},
      {"exclusion keeps the rest", u"txt\r\npdf", true, {u"README"}},
      {"exclusion of nothing", u"doc", true, {u"B.TxT", u"README", u"a.txt", u"c.pdf"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    form_.Memo1.SetCaption(c.memo);
    form_.CheckBox6.SetChecked(c.exclude);
    Load(folder_.Path());
    std::vector<std::u16string> lines;
    for (const Row& row : Sorted()) {
      lines.push_back(row.line);
      EXPECT_EQ(row.label, u"2 (B)");
    }
    EXPECT_EQ(lines, c.lines);
  }
}

// The system's texts for a few errors, written out as Wine and English Windows give them (the box
// takes them without their line break and with one full stop).
std::u16string SystemText(DWORD error) {
  const bool wine = test::RunningUnderWine();
  switch (error) {
    case ERROR_PATH_NOT_FOUND:
      return wine ? u"Path not found." : u"The system cannot find the path specified.";
    case ERROR_ACCESS_DENIED:
      return wine ? u"Access denied." : u"Access is denied.";
  }
  ADD_FAILURE() << "no text written out for error " << error;
  return u"";
}

// Access denied cannot be provoked here: the tests run as root under Wine, and Wine grants root
// every folder whatever its Unix permissions. A folder that is gone fails the same way.
TEST_F(LoadTest, AFolderThatCannotBeReadShowsOneErrorBoxWithItsPathInsteadOfTheBeep) {
  folder_.File(u"x.txt", 1);
  form_.CheckBox1.SetChecked(false);
  Load(folder_.Path());
  ASSERT_EQ(form_.ListBox1.Items.Count(), 1);
  ASSERT_EQ(test::Beeps(), 1);

  const std::u16string gone = folder_ / u"gone";
  folder_.Folder(u"gone");
  form_.BrowseForFolder = [&](BROWSEINFOW&) {
    PIDLIST_ABSOLUTE item = ::ILCreateFromPathW(Wide(gone));
    ::RemoveDirectoryW(Wide(gone));  // vanishes between the dialog and the scan
    return item;
  };
  form_.Button1.Click();
  ASSERT_TRUE(test::WaitForLoad(form_));
  EXPECT_EQ(form_.ListBox1.Items.Count(), 0);
  EXPECT_EQ(form_.SizeLabels->Count(), 0);
  EXPECT_EQ(form_.Label1.Caption(), gone);
  EXPECT_EQ(form_.Label1.Hint, gone);
  EXPECT_EQ(test::Beeps(), 1) << "no information beep for a folder that could not be read";
  ASSERT_EQ(test::MessageBoxes().shown.size(), 1u);
  const test::ShownMessage& box = test::MessageBoxes().shown[0];
  EXPECT_EQ(box.text,
            u"Nie można odczytać katalogu „" + gone + u"”: " + SystemText(ERROR_PATH_NOT_FOUND))
      << Utf8(box.text);
  EXPECT_EQ(box.caption, form_.Caption());
  EXPECT_EQ(box.flags, static_cast<UINT>(MB_OK | MB_ICONERROR));
  EXPECT_EQ(box.text.find(u".."), std::u16string::npos) << "exactly one full stop at the end";

  // The next Load of a readable folder is a complete one again.
  ChooseInTheDialog();
  Load(folder_.Path());
  EXPECT_EQ(Sorted(), (std::vector<Row>{{u"x.txt", u"1 (B)"}}));
  EXPECT_EQ(test::Beeps(), 2);
  EXPECT_EQ(test::MessageBoxes().shown.size(), 1u);
}

TEST_F(LoadTest, TheErrorTextEndsInOneFullStopWhateverTheSystemsTextEndsIn) {
  // Error texts of the system end in ".\r\n"; a code without a text still names the folder.
  EXPECT_EQ(FolderReadErrorText(u"C:\\x", ERROR_ACCESS_DENIED),
            u"Nie można odczytać katalogu „C:\\x”: " + SystemText(ERROR_ACCESS_DENIED));
  // A code the system has no text for still gives a sentence that names the folder and the code.
  EXPECT_EQ(FolderReadErrorText(u"C:\\x", 0x2000DEAD),
            u"Nie można odczytać katalogu „C:\\x”: błąd systemu 536927917.");
}

// A folder whose path has 260 or more units, as the folder dialog returns it: the item list of
// the temp folder followed by one item of the shell's own for each deeper level. Under Wine the
// shell cannot parse a path of that length, so each level's item is parsed in a short staging
// folder that holds a folder of the same name.
PIDLIST_ABSOLUTE DeepItem(const std::u16string& base, const std::u16string& staging,
                          const std::vector<std::u16string>& levels) {
  IShellFolder* desktop = nullptr;
  if (FAILED(::SHGetDesktopFolder(&desktop))) return nullptr;
  PIDLIST_ABSOLUTE stagingItem = ::ILCreateFromPathW(Wide(staging));
  IShellFolder* stagingFolder = nullptr;
  const HRESULT bound = stagingItem != nullptr
                            ? desktop->BindToObject(stagingItem, nullptr, IID_IShellFolder,
                                                    reinterpret_cast<void**>(&stagingFolder))
                            : E_FAIL;
  ::ILFree(stagingItem);
  desktop->Release();
  if (FAILED(bound)) return nullptr;
  PIDLIST_ABSOLUTE item = ::ILCreateFromPathW(Wide(base));
  for (const std::u16string& level : levels) {
    if (item == nullptr) break;
    ::CreateDirectoryW(Wide(staging + u"\\" + level), nullptr);
    std::u16string name = level;
    PIDLIST_RELATIVE child = nullptr;
    if (FAILED(stagingFolder->ParseDisplayName(
            nullptr, nullptr, reinterpret_cast<wchar_t*>(name.data()), nullptr, &child, nullptr))) {
      ::ILFree(item);
      item = nullptr;
      break;
    }
    PIDLIST_ABSOLUTE longer = ::ILCombine(item, child);
    ::ILFree(child);
    ::ILFree(item);
    item = longer;
  }
  stagingFolder->Release();
  return item;
}

// Names of folders below `base` whose paths end at `ends` units, each name starting with its end.
std::vector<std::u16string> LevelsEndingAt(const std::u16string& base,
                                           const std::vector<std::size_t>& ends) {
  std::vector<std::u16string> levels;
  std::size_t length = base.size();
  for (std::size_t end : ends) {
    const std::u16string mark = spisator::core::IntToText(static_cast<int>(end)) + u"-";
    if (end < length + 1 + mark.size() + 1) return {};
    levels.push_back(mark + std::u16string(end - length - 1 - mark.size(), u'x'));
    length = end;
  }
  return levels;
}

TEST_F(LoadTest, AFolderOfAPathOf260UnitsOrMoreIsListedWithItsWholePath) {
  folder_.Folder(u"staging");
  const struct {
    const char* name;
    std::u16string base;  // in the test's folder
    std::vector<std::u16string> levels;
  } cases[] = {
      {"six levels of 46 to 49 units",
       u"deep",
       {u"pierwszy-" + std::u16string(40, u'a'), u"drugi-" + std::u16string(40, u'b'),
        u"trzeci-" + std::u16string(40, u'c'), u"czwarty-" + std::u16string(40, u'd'),
        u"piąty-" + std::u16string(40, u'e'), u"szósty-" + std::u16string(40, u'f')}},
      // Past 259 units Wine's shell gives the path cut to 259 units, with a separator put where
      // the cut fell, or no path at all, for the folder and every ancestor past 259 alike.
      {"four levels past 259 units, ending at 268, 325, 382 and 439", u"głęboki",
       LevelsEndingAt(folder_ / u"głęboki", {154, 211, 268, 325, 382, 439})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.levels.empty()) << "the test's folder leaves room for the levels";
    test::ResetForm(form_);
    folder_.Folder(c.base);
    std::u16string deep = folder_ / c.base;
    std::u16string relative = c.base;
    for (const std::u16string& level : c.levels) {
      relative += u"\\" + level;
      deep += u"\\" + level;
      folder_.Folder(relative);
    }
    ASSERT_GE(deep.size(), 300u);
    folder_.File(relative + u"\\głęboko.txt", 1536);
    folder_.File(relative + u"\\drugi.txt", 2);

    form_.CheckBox1.SetChecked(false);
    form_.BrowseForFolder = [&](BROWSEINFOW&) {
      return DeepItem(folder_ / c.base, folder_ / u"staging", c.levels);
    };
    form_.Button1.Click();
    ASSERT_TRUE(test::WaitForLoad(form_));
    EXPECT_EQ(Sorted(),
              (std::vector<Row>{{u"drugi.txt", u"2 (B)"}, {u"głęboko.txt", u"1.50 (KB)"}}));
    EXPECT_EQ(form_.Label1.Caption(), deep);
    EXPECT_EQ(form_.Label1.Hint, deep);
    EXPECT_EQ(test::Beeps(), 1);
    EXPECT_TRUE(test::MessageBoxes().shown.empty());

    // Every depth on the way gives its whole path: short ones as the shell gives them, and past
    // 259 units however the shell's own path comes back.
    std::u16string expected = folder_ / c.base;
    for (std::size_t depth = 0; depth <= c.levels.size(); ++depth) {
      if (depth > 0) expected += u"\\" + c.levels[depth - 1];
      const std::vector<std::u16string> upTo(c.levels.begin(), c.levels.begin() + depth);
      PIDLIST_ABSOLUTE item = DeepItem(folder_ / c.base, folder_ / u"staging", upTo);
      ASSERT_NE(item, nullptr) << depth;
      EXPECT_EQ(FolderItemPath(item), expected)
          << "depth " << depth << ", " << expected.size() << " units";
      ::ILFree(item);
    }
  }
  ChooseInTheDialog();
}

// Wine's shell gives every folder of the file system its whole path, at any depth (rebuilt from
// the levels past 1,000 units), and no folder of another namespace with one of the file system's
// below it. On Windows, for one, a folder past 259 units reached through a library has none. So
// the reading of the path stands in, failing for every item, while whether the item is one of the
// file system's and its name are the shell's own.
TEST_F(LoadTest, AFolderOfTheFileSystemWhosePathCannotBeReadIsNamedInOneErrorBox) {
  folder_.File(u"kept.txt", 3);
  form_.CheckBox1.SetChecked(false);
  Load(folder_.Path());
  const auto before = InOrder();
  ASSERT_EQ(before.size(), 1u);
  folder_.Folder(u"nieczytelny");
  folder_.Folder(u"staging");
  const std::vector<std::u16string> levels =
      LevelsEndingAt(folder_ / u"nieczytelny", {154, 211, 268, 325, 382});
  ASSERT_FALSE(levels.empty());
  std::u16string relative = u"nieczytelny";
  for (const std::u16string& level : levels) folder_.Folder(relative += u"\\" + level);

  const struct {
    const char* name;
    std::function<PIDLIST_ABSOLUTE()> item;
    std::u16string box;  // empty: no box, a quiet cancel
  } cases[] = {
      {"a folder: named by its display name",
       [&] { return ::ILCreateFromPathW(Wide(folder_ / u"nieczytelny")); },
       u"Nie można odczytać ścieżki katalogu „nieczytelny”."},
      {"a folder past 259 units",
       [&] { return DeepItem(folder_ / u"nieczytelny", folder_ / u"staging", levels); },
       u"Nie można odczytać ścieżki katalogu „" + levels.back() + u"”."},
      {"This PC, outside the file system: quiet",
       [] {
         PIDLIST_ABSOLUTE computer = nullptr;
         ::SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &computer);
         return computer;
       },
       u""},
  };
  form_.ChosenFolderPath = [](PCIDLIST_ABSOLUTE) { return std::u16string(); };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::MessageBoxes() = test::MessageBoxLog{};
    form_.BrowseForFolder = [&](BROWSEINFOW&) { return c.item(); };
    form_.Edit1.SetCaption(u"changed");
    form_.Button1.Click();
    ASSERT_TRUE(test::WaitForLoad(form_));
    EXPECT_EQ(InOrder(), before) << "nothing is listed";
    EXPECT_EQ(form_.Label1.Caption(), folder_.Path());
    EXPECT_EQ(form_.Prefix, u"") << "the Load did not start";
    EXPECT_EQ(test::Beeps(), 1);
    if (c.box.empty()) {
      EXPECT_TRUE(test::MessageBoxes().shown.empty());
      continue;
    }
    ASSERT_EQ(test::MessageBoxes().shown.size(), 1u);
    const test::ShownMessage& box = test::MessageBoxes().shown[0];
    EXPECT_EQ(box.text, c.box) << Utf8(box.text);
    EXPECT_EQ(box.caption, form_.Caption());
    EXPECT_EQ(box.flags, static_cast<UINT>(MB_OK | MB_ICONERROR));
  }
}

// Posts a drop of `paths` on `window` as a file manager does, without waiting for what it starts.
void PostDrop(HWND window, const std::vector<std::u16string>& paths) {
  std::vector<char16_t> names;
  for (const auto& path : paths) {
    names.insert(names.end(), path.begin(), path.end());
    names.push_back(u'\0');
  }
  names.push_back(u'\0');
  HGLOBAL memory =
      ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + names.size() * 2);
  auto* drop = static_cast<DROPFILES*>(::GlobalLock(memory));
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = TRUE;
  std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), names.data(), names.size() * 2);
  ::GlobalUnlock(memory);
  ::PostMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
}

// Drops `paths` on the window and waits for the Load it starts, if any.
void Drop(HWND window, const std::vector<std::u16string>& paths) {
  PostDrop(window, paths);
  test::Pump();
  ASSERT_TRUE(test::WaitForLoad(test::Form()));
}

TEST_F(LoadTest, AFolderDroppedOnTheWindowIsListedAsIfChosen) {
  folder_.File(u"a.txt", 5);
  folder_.File(u"b.txt", 6);
  form_.CheckBox1.SetChecked(false);
  form_.Edit1.SetCaption(u"[");
  form_.Edit2.SetCaption(u"]");
  Drop(form_.Handle(), {folder_.Path()});
  EXPECT_EQ(Sorted(), (std::vector<Row>{{u"[a.txt]", u"5 (B)"}, {u"[b.txt]", u"6 (B)"}}));
  EXPECT_EQ(form_.Label1.Caption(), folder_.Path());
  EXPECT_EQ(form_.Label1.Hint, folder_.Path());
  EXPECT_EQ(test::Beeps(), 1);
  EXPECT_EQ(dialogs_, 0) << "no dialog for a drop";

  // A file, or several items, change nothing.
  const auto before = InOrder();
  Drop(form_.Handle(), {folder_ / u"a.txt"});
  Drop(form_.Handle(), {folder_.Path(), folder_.Path()});
  EXPECT_EQ(InOrder(), before);
  EXPECT_EQ(test::Beeps(), 1);
}

// Wine's file calls take a long path also without the "\\?\" form, so under Wine this shows that
// a deep folder dropped on the window is listed whole; Windows needs the form the program uses.
TEST_F(LoadTest, ADroppedFolderOfAPathOf260UnitsOrMoreIsListed) {
  std::u16string relative = u"deep";
  folder_.Folder(relative);
  for (int level = 0; level < 6; ++level) {
    relative += u"\\" + spisator::core::IntToText(level) + std::u16string(45, u'x');
    folder_.Folder(relative);
  }
  folder_.File(relative + u"\\f.txt", 9);
  const std::u16string deep = folder_ / relative;
  ASSERT_GE(deep.size(), 260u);
  form_.CheckBox1.SetChecked(false);
  Drop(form_.Handle(), {deep});
  EXPECT_EQ(Sorted(), (std::vector<Row>{{u"f.txt", u"9 (B)"}}));
  EXPECT_EQ(form_.Label1.Caption(), deep);
  EXPECT_EQ(test::Beeps(), 1);
}

// Emptying a list of a million rows takes over a second: a Load removes the previous rows a
// slice at a time, with the window answering in between, and a row of the previous listing
// clicked meanwhile is not copied.
TEST_F(LoadTest, ALongPreviousListingGoesASliceAtATimeAndOnlyTheNewRowsStay) {
  constexpr int kOldRows = 200000;
  ui::TListBox& list = form_.ListBox1;
  list.BeginUpdate();
  list.Reserve(kOldRows, kOldRows * 24);
  for (int i = 0; i < kOldRows; ++i) {
    list.Items.Add(u"stary wiersz " + spisator::core::IntToText(i));
    form_.SizeLabels->Add(u"N\\A");
  }
  list.EndUpdate();
  folder_.File(u"nowy.txt", 7);
  form_.CheckBox1.SetChecked(false);
  ASSERT_TRUE(test::PutOnClipboard(u"wartownik"));

  choice_ = folder_.Path();
  form_.Button1.Click();
  ASSERT_TRUE(form_.Loading());
  // Between two slices: part of the old rows gone, none copied when clicked. The messages are
  // handled one at a time, since each slice posts the next when nothing else waits, and a pump
  // that empties the queue would run every slice in one go.
  int seenBetween = -1;
  for (int turn = 0; turn < 20000 && form_.Loading(); ++turn) {
    MSG msg;
    if (!::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
      continue;
    }
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
    const int rows = list.Items.Count();
    if (rows > 0 && rows < kOldRows && seenBetween == -1 &&
        list.Items.Get(0).starts_with(u"stary wiersz")) {
      seenBetween = rows;
      test::SelectRow(form_, 0);
    }
  }
  ASSERT_TRUE(test::WaitForLoad(form_));
  EXPECT_GT(seenBetween, 0) << "the old rows went in more than one slice";
  EXPECT_EQ(test::ReadClipboard().text, u"wartownik") << "an old row is not copied";
  EXPECT_EQ(Sorted(), (std::vector<Row>{{u"nowy.txt", u"7 (B)"}}));
  EXPECT_EQ(test::Beeps(), 1);
}

// The Load's threads run at the window's own priority: below it, a Load on a machine whose
// processors are busy gets only what the other work leaves (on two busy cores it took many times
// as long), and the window, which never waits for them, answers no sooner; above it, the window
// would wait for them. Wine keeps the priority a thread is given and, run as root, applies it.
TEST_F(LoadTest, TheLoadsThreadsRunAtTheWindowsPriority) {
  class PriorityNoted final : public spisator::core::DirectoryEnumeration,
                              public spisator::core::FileSizeLookup {
   public:
    spisator::core::FindResult FindFirst(std::u16string_view,
                                         spisator::core::DirectoryEntry& entry) override {
      return FindNext(entry);
    }
    spisator::core::FindResult FindNext(spisator::core::DirectoryEntry& entry) override {
      Note(reading);
      if (given_ == 300) return spisator::core::kNoMoreEntries;
      name_ = u"f" + spisator::core::IntToText(given_++) + u".txt";
      entry.name = name_;
      entry.attributes = FILE_ATTRIBUTE_ARCHIVE;
      return spisator::core::kFoundEntry;
    }
    void FindClose() override {}
    std::uint64_t QueryFileSize(std::u16string_view) override {
      Note(lookingUp);
      return 1;
    }
    unsigned LookupsInFlight(std::u16string_view) override { return 4; }

    std::mutex mutex;
    std::set<int> reading, lookingUp;

   private:
    void Note(std::set<int>& seen) {
      const std::lock_guard lock(mutex);
      seen.insert(::GetThreadPriority(::GetCurrentThread()));
    }
    int given_ = 0;
    std::u16string name_;
  };
  auto folder = std::make_shared<PriorityNoted>();
  const int window = ::GetThreadPriority(::GetCurrentThread());
  form_.CheckBox1.SetChecked(false);
  form_.ListFolder(u"C:\\dane", folder, folder);
  ASSERT_TRUE(test::WaitForLoad(form_));
  EXPECT_EQ(form_.ListBox1.Items.Count(), 300);
  ASSERT_FALSE(folder->reading.empty());
  ASSERT_FALSE(folder->lookingUp.empty());
  for (const int priority : folder->reading) EXPECT_EQ(priority, window) << "reading";
  for (const int priority : folder->lookingUp) EXPECT_EQ(priority, window) << "looking up";
  EXPECT_EQ(::GetThreadPriority(::GetCurrentThread()), window)
      << "the window's thread keeps its own";
}

// The letter that the fixture map_network_drive (tests/win/CMakeLists.txt) maps as a network
// drive in the tests' Wine prefix: Wine's mount manager reads a drive's type only as it starts, so
// it cannot be mapped from inside this process.
constexpr wchar_t kNetworkDrive[] = L"M:\\";

// A share takes more lookups in flight than a local disk, whichever way its path names it.
TEST_F(LoadTest, AShareInEveryFormOfItsPathTakesTheSharesLookupsInFlightALocalDiskItsOwn) {
  ASSERT_EQ(::GetDriveTypeW(kNetworkDrive), static_cast<UINT>(DRIVE_REMOTE))
      << "M: is no network drive: the fixture map_network_drive maps it, run through ctest";
  ASSERT_EQ(::GetDriveTypeW(L"C:\\"), static_cast<UINT>(DRIVE_FIXED));
  constexpr unsigned kShare = 16;
  constexpr unsigned kLocalDisk = 2;
  const struct {
    const char16_t* path;
    unsigned lookups;
  } cases[] = {
      {u"\\\\serwer\\udział", kShare},
      {u"\\\\serwer\\udział\\raporty", kShare},
      {u"\\\\?\\UNC\\serwer\\udział\\raporty", kShare},
      {u"M:\\", kShare},
      {u"M:\\dane", kShare},
      {u"m:\\dane", kShare},
      {u"\\\\?\\M:\\dane", kShare},
      {u"\\\\.\\M:\\dane", kShare},
      {u"C:\\", kLocalDisk},
      {u"C:\\dane", kLocalDisk},
      {u"\\\\?\\C:\\dane", kLocalDisk},
      {u"\\\\.\\C:\\dane", kLocalDisk},
  };
  const std::shared_ptr<spisator::core::FileSizeLookup> sizes = FileSystemSizes();
  for (const auto& c : cases) EXPECT_EQ(sizes->LookupsInFlight(c.path), c.lookups) << Utf8(c.path);
}

// --- a long Load, watched from another program
// ----------------------------------------------------

// A share that answers slowly: files "plik<i>.dat" of 1024 + 11 i bytes (no two share a label).
// Entries come at a few thousand a second and each size takes about a millisecond to look up, with
// several lookups in flight, as on a network. It has `count` files, or as many as it has given
// when the test lets it end (End): until then a Load of it surely runs, however busy the machine.
// Without `slow` it gives them as fast as they are read. The reading runs on one thread of the
// Load, the lookups on several at once.
class SlowShare final : public spisator::core::DirectoryEnumeration,
                        public spisator::core::FileSizeLookup {
 public:
  explicit SlowShare(int count, bool slow = true) : count_(count), slow_(slow) {}

  spisator::core::FindResult FindFirst(std::u16string_view,
                                       spisator::core::DirectoryEntry& entry) override {
    return FindNext(entry);
  }
  spisator::core::FindResult FindNext(spisator::core::DirectoryEntry& entry) override {
    const int i = given_.load();
    if (i == count_ || ended_.load()) {
      exhausted_ = true;
      return spisator::core::kNoMoreEntries;
    }
    if (slow_ && i % 4 == 3) ::Sleep(1);
    name_ = Name(i);
    entry.name = name_;
    entry.attributes = FILE_ATTRIBUTE_ARCHIVE;
    given_.store(i + 1);
    return spisator::core::kFoundEntry;
  }
  void FindClose() override { closed_ = true; }
  std::uint64_t QueryFileSize(std::u16string_view path) override {
    if (slow_) ::Sleep(1);
    // "...\plik<i>.dat"
    const std::u16string_view digits = path.substr(path.rfind(u'\\') + 5);
    int i = 0;
    for (std::size_t k = 0; k + 4 < digits.size(); ++k) i = i * 10 + (digits[k] - u'0');
    return Size(i);
  }
  unsigned LookupsInFlight(std::u16string_view) override { return 8; }

  static std::u16string Name(int i) { return u"plik" + spisator::core::IntToText(i) + u".dat"; }
  static std::uint64_t Size(int i) { return 1024 + 11 * static_cast<std::uint64_t>(i); }
  // Entries given so far.
  int given() const { return given_.load(); }
  // Whether the share has said it has no more entries.
  bool exhausted() const { return exhausted_.load(); }
  // Whether the reading has closed the folder: it asks for no more entries.
  bool closed() const { return closed_.load(); }
  // Lets the share end: the next entry asked for is its end.
  void End() { ended_ = true; }

 private:
  const int count_;
  const bool slow_;
  std::atomic<int> given_{0};
  std::atomic<bool> ended_{false};
  std::atomic<bool> exhausted_{false};
  std::atomic<bool> closed_{false};
  std::u16string name_;  // the reader's
};

// What load_watcher saw from its own process.
struct WatchReport {
  int hung = -1;
  int unanswered = -1;
  int slowestMs = -1;
  int referenceMs = -1;  // an idle thread's slowest answer over the same looks
  int looks = 0;
  long long actedAt = 0;  // performance-counter ticks, shared by the processes of the machine
  long long answer = -1;  // what the session-end query was answered
  long long paintedAt = 0;
  std::vector<long long> rowsWhileLoading;
  std::vector<std::u16string> texts;
};

// load_watcher.exe watching the form from the start of a Load until Finish; it times the window's
// answers from WindowAnswers on.
class Watcher {
 public:
  Watcher(TForm1& form, const wchar_t* action, int actAfter) {
    const std::wstring unique =
        std::to_wstring(::GetCurrentProcessId()) + L"." + std::to_wstring(::GetTickCount64());
    doneName_ = L"SpisatorTest.LoadWatched." + unique;
    done_ = ::CreateEventW(nullptr, TRUE, FALSE, doneName_.c_str());
    answeringName_ = L"SpisatorTest.WindowAnswers." + unique;
    answering_ = ::CreateEventW(nullptr, TRUE, FALSE, answeringName_.c_str());
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    report_ = std::wstring(temp) + L"spisator-watch-" + unique + L".txt";
    const auto hex = [](HWND window) {
      wchar_t text[32];
      std::swprintf(text, 32, L"%llx",
                    static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(window)));
      return std::wstring(text);
    };
    const std::wstring line = L"\"" + test::BesideThisProgram(L"load_watcher.exe") + L"\" " +
                              hex(form.Handle()) + L" " + hex(form.Label1.Handle()) + L" " +
                              hex(form.ListBox1.Handle()) + L" " + action + L" " +
                              std::to_wstring(actAfter) + L" \"" + report_ + L"\" " + doneName_ +
                              L" " + answeringName_ + L" " + hex(reference_.Handle());
    process_.emplace(line);
  }
  ~Watcher() {
    ::SetEvent(done_);
    process_->ExitCode(10000);
    process_.reset();
    ::CloseHandle(done_);
    ::CloseHandle(answering_);
    ::DeleteFileW(report_.c_str());
  }
  Watcher(const Watcher&) = delete;
  Watcher& operator=(const Watcher&) = delete;
  bool started() const { return process_->Started(); }
  // Called as this thread goes on to handle the window's messages: a round trip sent while the
  // test's own code ran could not have been answered sooner.
  void WindowAnswers() const { ::SetEvent(answering_); }
  const std::string& why() const { return process_->Why(); }

  // Tells the watcher to end and reads its report; the window answers it meanwhile.
  WatchReport Finish() {
    WatchReport report;
    if (!started()) return report;
    ::SetEvent(done_);
    const HANDLE watcher = process_->Handle();
    const ULONGLONG deadline = ::GetTickCount64() + 30000;
    while (::GetTickCount64() < deadline &&
           ::MsgWaitForMultipleObjects(1, &watcher, FALSE, 100, QS_ALLINPUT) != WAIT_OBJECT_0)
      ui::Application->ProcessMessages();
    HANDLE file = ::CreateFileW(report_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return report;
    std::u16string content(1 << 20, u'\0');
    DWORD read = 0;
    ::ReadFile(file, content.data(), static_cast<DWORD>(content.size() * 2), &read, nullptr);
    ::CloseHandle(file);
    content.resize(read / 2);
    std::size_t begin = 0;
    while (begin < content.size()) {
      const std::size_t end = content.find(u'\n', begin);
      const std::u16string line = content.substr(begin, end - begin);
      begin = end == std::u16string::npos ? content.size() : end + 1;
      const std::size_t space = line.find(u' ');
      const std::u16string key = line.substr(0, space);
      const std::u16string value = space == std::u16string::npos ? u"" : line.substr(space + 1);
      const auto number = [&] { return std::stoll(std::string(value.begin(), value.end())); };
      if (key == u"hung") report.hung = static_cast<int>(number());
      if (key == u"unanswered") report.unanswered = static_cast<int>(number());
      if (key == u"slowest") report.slowestMs = static_cast<int>(number());
      if (key == u"reference") report.referenceMs = static_cast<int>(number());
      if (key == u"looks") report.looks = static_cast<int>(number());
      if (key == u"acted") report.actedAt = number();
      if (key == u"answer") report.answer = number();
      if (key == u"painted") report.paintedAt = number();
      if (key == u"rows") report.rowsWhileLoading.push_back(number());
      if (key == u"text") report.texts.push_back(value);
    }
    return report;
  }

 private:
  // Timed beside the window, to tell the window's waits from the machine's.
  const test::ReferenceWindow reference_;
  std::wstring doneName_;
  std::wstring answeringName_;
  std::wstring report_;
  HANDLE done_ = nullptr;
  HANDLE answering_ = nullptr;
  std::optional<test::ChildProcess> process_;
};

// The program's close question, shown by the system's own message box and answered by another
// thread as a user answers it: it looks at the list and the label while the box is up, then
// presses `button`. The box's modal loop keeps the window's messages going.
class CloseQuestion {
 public:
  struct Seen {
    bool asked = false;
    std::wstring text;
    LRESULT rowsWhenAsked = -1;
    LRESULT rowsLater = -1;
    std::wstring labelLater;
  };

  CloseQuestion(const TForm1& form, int button)
      : thread_([this, list = form.ListBox1.Handle(), label = form.Label1.Handle(), button] {
          Answer(list, label, button);
        }) {
    saved_ = ui::Application->MessageBoxOverride;
    ui::Application->MessageBoxOverride = nullptr;
  }
  ~CloseQuestion() {
    if (thread_.joinable()) thread_.join();
    ui::Application->MessageBoxOverride = saved_;
  }
  CloseQuestion(const CloseQuestion&) = delete;
  CloseQuestion& operator=(const CloseQuestion&) = delete;

  // Lets the window handle its messages, the box's time included, until it has been answered.
  Seen Answered() {
    test::PumpUntil([this] { return answered_.load(); }, 30000);
    if (thread_.joinable()) thread_.join();
    return seen_;
  }

 private:
  void Answer(HWND list, HWND label, int button) {
    const DWORD self = ::GetCurrentProcessId();
    HWND box = test::WaitFor(
        [self] { return test::TopWindowOf(self, L"#32770", L"Potwierdź zamknięcie programu"); },
        20000);
    if (box != nullptr) {
      seen_.asked = true;
      ::EnumChildWindows(
          box,
          [](HWND child, LPARAM data) -> BOOL {
            if (test::ClassOf(child) == L"Static" && !test::TextOf(child).empty())
              *reinterpret_cast<std::wstring*>(data) = test::TextOf(child);
            return TRUE;
          },
          reinterpret_cast<LPARAM>(&seen_.text));
      seen_.rowsWhenAsked = RowsOf(list);
      // Rows go on coming while the box is up; a Load held by the box would add none.
      test::WaitFor([&] { return RowsOf(list) > seen_.rowsWhenAsked; }, 10000);
      seen_.rowsLater = RowsOf(list);
      seen_.labelLater = test::TextOf(label);
      ::PostMessageW(::GetDlgItem(box, button), BM_CLICK, 0, 0);
      test::WaitFor([box] { return !::IsWindow(box); }, 10000);
    }
    answered_ = true;
  }
  static LRESULT RowsOf(HWND list) {
    DWORD_PTR rows = 0;
    if (!::SendMessageTimeoutW(list, LB_GETCOUNT, 0, 0, SMTO_NORMAL, 2000, &rows)) return -1;
    return static_cast<LRESULT>(rows);
  }

  std::function<int(const std::u16string&, const std::u16string&, UINT)> saved_;
  Seen seen_;
  std::atomic<bool> answered_{false};
  std::thread thread_;
};

// Ends the test program with a message when the window's thread has stopped answering for good:
// a deadlock would otherwise hold the run until the test runner gives up on it.
class HangWatch {
 public:
  explicit HangWatch(HWND window)
      : window_(window),
        over_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
        thread_([this] { Watch(); }) {}
  ~HangWatch() {
    ::SetEvent(over_);
    thread_.join();
    ::CloseHandle(over_);
  }
  HangWatch(const HangWatch&) = delete;
  HangWatch& operator=(const HangWatch&) = delete;

 private:
  static constexpr int kSilentSeconds = 30;
  void Watch() const {
    int silent = 0;
    while (::WaitForSingleObject(over_, 1000) == WAIT_TIMEOUT) {
      DWORD_PTR result = 0;
      if (::SendMessageTimeoutW(window_, WM_NULL, 0, 0, SMTO_NORMAL, 1000, &result)) {
        silent = 0;
      } else if (++silent == kSilentSeconds) {
        const testing::TestInfo* running = testing::UnitTest::GetInstance()->current_test_info();
        std::printf("%s: the window's thread has not answered for %d s; it is stuck for good\n",
                    running != nullptr ? running->name() : "?", kSilentSeconds);
        std::fflush(stdout);
        ::ExitProcess(3);
      }
    }
  }

  const HWND window_;
  const HANDLE over_;
  std::thread thread_;
};

class LongLoadTest : public testing::Test {
 protected:
  void SetUp() override {
    test::ResetForm(form_);
    form_.CheckBox1.SetChecked(false);
    ::SetForegroundWindow(form_.Handle());
    ::SetFocus(form_.ListBox1.Handle());
    // The pointer away from the window until a test moves it there.
    ::SetCursorPos(0, 0);
    test::Pump();
    ::SetCursorPos(0, 0);
  }
  void TearDown() override {
    // A Load that a failed test left running ends here, so the next test starts without one.
    if (form_.Loading()) form_.StopLoad();
    test::Pump();
    ::SetCursorPos(0, 0);
  }

  // The progress texts among what the watcher read: the path and a growing count.
  static std::vector<std::uint64_t> ProgressCounts(const WatchReport& report,
                                                   const std::u16string& path) {
    std::vector<std::uint64_t> counts;
    const std::u16string start = path + u" — wczytano ";
    for (const std::u16string& text : report.texts) {
      if (!text.starts_with(start)) continue;
      std::string digits;
      for (char16_t c : text.substr(start.size()))
        if (c >= u'0' && c <= u'9') digits.push_back(static_cast<char>(c));
      counts.push_back(std::stoull(digits));
      EXPECT_EQ(text, spisator::core::LoadProgressText(path, counts.back()));
    }
    return counts;
  }

  // The list holds files 0 to rows - 1 of the share, each row with that file's own label.
  void ExpectRowsOfTheShare(int rows) const {
    ASSERT_EQ(form_.ListBox1.Items.Count(), rows);
    ASSERT_EQ(form_.SizeLabels->Count(), rows);
    for (int i = 0; i < rows; ++i) {
      ASSERT_EQ(form_.ListBox1.Items.Get(i), SlowShare::Name(i)) << i;
      ASSERT_EQ(form_.SizeLabels->Get(i),
                spisator::core::FormatSizeLabel(SlowShare::Size(i), Separator()))
          << i;
    }
    // One label written out, so that a fault of the decimal separator would show too (the test
    // prefix's locale has a full stop).
    if (rows > 1) {
      EXPECT_EQ(form_.SizeLabels->Get(1), u"1.01 (KB)");
    }
  }
  // After a stop: the rows are the share's first files, no more than it gave.
  void ExpectAPrefixOfTheShare(const SlowShare& share) const {
    const int rows = form_.ListBox1.Items.Count();
    EXPECT_GT(rows, 0) << "the rows taken before the stop stay";
    EXPECT_LE(rows, share.given());
    ExpectRowsOfTheShare(rows);
  }
  static std::u16string Separator() {
    wchar_t separator[8]{};
    ::GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator, 8);
    return std::u16string(reinterpret_cast<const char16_t*>(separator));
  }
  bool ShowsProgress() const { return form_.Label1.Caption().starts_with(path_ + u" — wczytano "); }
  // Lets the window handle its messages while the Load runs until `done` holds, at most five
  // seconds; true when it holds. The window's queue must empty now and then: a message taken
  // before it empties again holds up the user's input, the painting and the timers, which the
  // system hands out only after posted messages.
  static bool PumpUntil(const std::function<bool()>& done) {
    double emptied = test::Now();
    double longest = 0;
    const bool held = test::PumpUntil(
        [&] {
          const double now = test::Now();
          longest = std::max(longest, now - emptied);
          emptied = now;
          return done();
        },
        5000);
    EXPECT_LT(longest, 1.0) << "the window's queue did not empty for a second while the Load ran";
    return held;
  }
  // Lets the window handle the input and the drops that wait for it, while the Load runs; true
  // once none waits.
  static bool PumpUntilHandled() {
    return PumpUntil([] {
      MSG drop;
      return HIWORD(::GetQueueStatus(QS_INPUT)) == 0 &&
             !::PeekMessageW(&drop, nullptr, WM_DROPFILES, WM_DROPFILES, PM_NOREMOVE);
    });
  }
  // The control with the focus takes input: the focus never rests on a disabled button.
  static void ExpectTheFocusOnAControlThatTakesIt(const char* when) {
    HWND focus = ::GetFocus();
    ASSERT_NE(focus, nullptr) << when;
    EXPECT_TRUE(::IsWindowEnabled(focus)) << when;
  }

  TForm1& form_ = test::Form();
  const std::u16string path_ = u"\\\\serwer\\wolny udział";
  HangWatch hangWatch_{form_.Handle()};
};

// Longer than the 5 s after which the system counts a window as hung (and Windows ghosts it).
TEST_F(LongLoadTest,
       ALoadOfMoreThanFiveSecondsAnswersAtOnceShowsItsProgressAndPaintsRowsAsTheyCome) {
  auto share = std::make_shared<SlowShare>(1000000);
  const std::u16string caption = form_.Caption();
  Watcher watcher(form_, L"none", 0);
  ASSERT_TRUE(watcher.started()) << watcher.why();
  const double began = test::Now();
  form_.ListFolder(path_, share, share);
  EXPECT_TRUE(form_.Loading()) << "ListFolder starts the Load and returns";
  EXPECT_FALSE(share->exhausted());
  watcher.WindowAnswers();
  // Seven seconds of the Load, then the share ends.
  EXPECT_FALSE(test::PumpUntil([&] { return !form_.Loading(); }, 7000))
      << "the Load runs while the share gives entries";
  share->End();
  ASSERT_TRUE(test::WaitForLoad(form_));
  const double took = test::Now() - began;
  const WatchReport report = watcher.Finish();

  EXPECT_EQ(report.hung, 0) << "IsHungAppWindow said hung";
  EXPECT_EQ(report.unanswered, 0) << "WM_NULL went unanswered for 2 s";
  // Within 100 ms more than a thread of the test that only answers: what the window's thread
  // was busy or blocked, not what the machine made every thread wait.
  EXPECT_LE(report.slowestMs, 100 + report.referenceMs)
      << "the slowest WM_NULL round trip, in milliseconds; an idle thread's slowest over the same "
      << report.looks << " looks was " << report.referenceMs << " ms";
  std::printf("  WM_NULL answered within %d ms at most over %.1f s (an idle thread within %d ms)\n",
              report.slowestMs, took, report.referenceMs);

  const std::vector<std::uint64_t> counts = ProgressCounts(report, path_);
  EXPECT_GE(counts.size(), 3u) << "the progress text changed at least twice";
  for (std::size_t i = 1; i < counts.size(); ++i) EXPECT_GT(counts[i], counts[i - 1]);
  ASSERT_FALSE(report.texts.empty());
  EXPECT_EQ(report.texts.back(), path_) << "the label as after any Load";

  // Seen from the other program while the label showed the progress: the list grows, and its
  // first row is on the screen long before the end.
  const std::vector<long long>& rows = report.rowsWhileLoading;
  ASSERT_GE(rows.size(), 3u);
  EXPECT_GT(rows.front(), 0) << "rows are in the list from the first progress on";
  EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end()));
  EXPECT_GT(rows.back(), rows.front()) << "the list grew while the Load ran";
  EXPECT_LT(rows.back(), share->given()) << "and was not whole before the Load ended";
  EXPECT_NE(report.paintedAt, 0) << "the first row was drawn on the screen while the Load ran";

  EXPECT_EQ(form_.Label1.Caption(), path_);
  EXPECT_EQ(form_.Label1.Hint, path_);
  EXPECT_EQ(form_.Caption(), caption);
  EXPECT_EQ(test::Beeps(), 1);
  EXPECT_TRUE(test::MessageBoxes().shown.empty());
  EXPECT_TRUE(share->exhausted());
  ExpectRowsOfTheShare(share->given());
}

TEST_F(LongLoadTest, TheBackgroundCursorShowsOverTheWholeWindowWhileALoadRunsAndTheOwnOneAfter) {
  TForm1& f = form_;
  const HCURSOR appStarting = ::LoadCursorW(nullptr, IDC_APPSTARTING);
  POINT background{ui::Scale(3, f.Dpi()), ui::Scale(3, f.Dpi())};
  ::ClientToScreen(f.Handle(), &background);
  const struct {
    const char* name;
    POINT at;
  } places[] = {
      {"the list", test::CentreOf(f.ListBox1.Handle())},
      {"the memo", test::CentreOf(f.Memo1.Handle())},
      {"the prefix edit", test::CentreOf(f.Edit1.Handle())},
      {"a check box", test::CentreOf(f.CheckBox3.Handle())},
      {"the label", test::CentreOf(f.Label1.Handle())},
      {"the window between its controls", background},
      {"the disabled \"Do schowka\"", test::CentreOf(f.Button2.Handle())},
  };
  // Where the pointer rests as the Load ends, and the cursor it shows there then without a move.
  const struct {
    const char* name;
    HWND control;
    LPCWSTR after;
  } ends[] = {{"ends over the list", f.ListBox1.Handle(), IDC_ARROW},
              {"ends over the prefix edit", f.Edit1.Handle(), IDC_IBEAM}};
  for (const auto& end : ends) {
    SCOPED_TRACE(end.name);
    test::MoveTo(test::CentreOf(end.control));
    ASSERT_TRUE(
        test::PumpUntil([&] { return ::GetCursor() == ::LoadCursorW(nullptr, end.after); }, 5000))
        << "before the Load";

    auto share = std::make_shared<SlowShare>(1000000);
    form_.ListFolder(path_, share, share);
    for (const auto& place : places) {
      test::MoveTo(place.at);
      EXPECT_TRUE(PumpUntil([&] { return ::GetCursor() == appStarting; })) << place.name;
    }
    test::MoveTo(test::CentreOf(end.control));
    EXPECT_TRUE(PumpUntilHandled());
    EXPECT_EQ(::GetCursor(), appStarting);
    ASSERT_TRUE(form_.Loading()) << "the cursor was looked at while the Load ran";
    share->End();
    ASSERT_TRUE(test::WaitForLoad(form_));
    EXPECT_EQ(::GetCursor(), ::LoadCursorW(nullptr, end.after)) << "after the Load";
  }
}

TEST_F(LongLoadTest, ButtonsAndADropDoNothingWhileALoadRunsAndTheFocusNeverRestsOnADisabledOne) {
  TForm1& f = form_;
  test::TempFolder dropped;
  dropped.File(u"upuszczony.txt", 3);
  int dialogs = 0;
  form_.BrowseForFolder = [&](BROWSEINFOW&) -> PIDLIST_ABSOLUTE {
    ++dialogs;
    return ::ILCreateFromPathW(Wide(dropped.Path()));
  };
  struct RealDialogBack {
    TForm1& form;
    ~RealDialogBack() {
      form.BrowseForFolder = [](BROWSEINFOW& info) { return ::SHBrowseForFolderW(&info); };
    }
  } realDialogBack{form_};
  ui::TButton* const buttons[] = {&f.Button1, &f.Button2, &f.Button3};

  // The control with the focus as the Load starts, where the focus is while it runs, and the
  // control the user clicks into meanwhile, if any: the focus goes back to a button only if not.
  const struct {
    const char* name;
    ui::TWinControl* focused;
    HWND during;
    ui::TWinControl* clickedInto;
    HWND after;
  } cases[] = {
      {"\"Wczytaj\" focused", &f.Button1, f.ListBox1.Handle(), nullptr, f.Button1.Handle()},
      {"\"Do schowka\" focused", &f.Button2, f.ListBox1.Handle(), nullptr, f.Button2.Handle()},
      {"\"Jako linię\" focused", &f.Button3, f.ListBox1.Handle(), nullptr, f.Button3.Handle()},
      {"the memo focused", &f.Memo1, f.Memo1.Handle(), nullptr, f.Memo1.Handle()},
      {"\"Do schowka\" focused, then the suffix edit clicked", &f.Button2, f.ListBox1.Handle(),
       &f.Edit2, f.Edit2.Handle()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::ResetForm(form_);
    form_.CheckBox1.SetChecked(false);
    ASSERT_TRUE(test::PutOnClipboard(u"przed wczytaniem", nullptr, 5000));
    ::SetFocus(c.focused->Handle());
    test::Pump();
    ASSERT_EQ(::GetFocus(), c.focused->Handle());

    auto share = std::make_shared<SlowShare>(1000000);
    form_.ListFolder(path_, share, share);
    EXPECT_EQ(::GetFocus(), c.during);
    ExpectTheFocusOnAControlThatTakesIt("as the Load starts");
    for (const ui::TButton* button : buttons) EXPECT_FALSE(button->Enabled()) << "during the Load";

    for (const ui::TButton* button : buttons) {
      test::ClickAt(test::CentreOf(button->Handle()));
      EXPECT_TRUE(PumpUntilHandled());
      EXPECT_EQ(::GetFocus(), c.during) << "a click on a disabled button";
      ExpectTheFocusOnAControlThatTakesIt("after a click on a disabled button");
    }
    PostDrop(form_.Handle(), {dropped.Path()});
    EXPECT_TRUE(PumpUntilHandled());
    if (c.clickedInto != nullptr) {
      test::ClickAt(test::CentreOf(c.clickedInto->Handle()));
      EXPECT_TRUE(PumpUntil([&] { return ::GetFocus() == c.clickedInto->Handle(); }));
    }
    ASSERT_TRUE(form_.Loading()) << "the clicks and the drop came while the Load ran";
    EXPECT_FALSE(form_.Label1.Caption().starts_with(dropped.Path())) << "no Load of the drop";
    EXPECT_TRUE(PumpUntil([&] { return form_.ListBox1.Items.Count() > 0; })) << "rows came";
    ExpectAPrefixOfTheShare(*share);
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(test::Beeps(), 0);

    share->End();
    ASSERT_TRUE(test::WaitForLoad(form_));
    EXPECT_TRUE(test::PumpUntil([&] { return ::GetFocus() == c.after; }, 5000));
    for (const ui::TButton* button : buttons) EXPECT_TRUE(button->Enabled()) << "after the Load";
    EXPECT_EQ(::GetFocus(), c.after) << "after the Load";
    ExpectTheFocusOnAControlThatTakesIt("after the Load");
    EXPECT_EQ(dialogs, 0) << "no folder dialog, then or after";
    EXPECT_EQ(test::ReadClipboard(5000).text, u"przed wczytaniem") << "the clipboard untouched";
    EXPECT_EQ(test::Beeps(), 1) << "only the Load's own beep";
    EXPECT_TRUE(test::MessageBoxes().shown.empty());
    EXPECT_EQ(form_.Label1.Caption(), path_) << "no second Load, of the dropped folder";
    ExpectRowsOfTheShare(share->given());
  }
}

TEST_F(LongLoadTest, ARowClickedWhileALoadRunsIsCopiedWithItsText) {
  ASSERT_TRUE(test::PutOnClipboard(u"przed wczytaniem", nullptr, 5000));
  auto share = std::make_shared<SlowShare>(1000000);
  form_.ListFolder(path_, share, share);
  ASSERT_TRUE(test::PumpUntil([&] { return form_.ListBox1.Items.Count() >= 20; }, 5000));
  for (const int row : {3, 1}) {
    SCOPED_TRACE(testing::Message() << "row " << row);
    RECT rect{};
    ASSERT_NE(::SendMessageW(form_.ListBox1.Handle(), LB_GETITEMRECT, static_cast<WPARAM>(row),
                             reinterpret_cast<LPARAM>(&rect)),
              LB_ERR);
    POINT centre{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    ::ClientToScreen(form_.ListBox1.Handle(), &centre);
    test::ClickAt(centre);
    EXPECT_TRUE(PumpUntil([&] { return form_.ListBox1.ItemIndex() == row; }));
    EXPECT_TRUE(PumpUntilHandled());
    ASSERT_TRUE(form_.Loading()) << "the click came while the Load ran";
    EXPECT_EQ(form_.ListBox1.ItemIndex(), row);
    EXPECT_EQ(test::ReadClipboard(5000).text, SlowShare::Name(row));
  }
  share->End();
  ASSERT_TRUE(test::WaitForLoad(form_));
  EXPECT_EQ(test::ReadClipboard(5000).text, SlowShare::Name(1)) << "the row clicked last stays";
  EXPECT_EQ(form_.ListBox1.ItemIndex(), 1);
  EXPECT_EQ(test::Beeps(), 1);
  ExpectRowsOfTheShare(share->given());
}

TEST_F(LongLoadTest, EscWhereverTheFocusIsStopsTheLoadWithinHalfASecondKeepingTheRowsSoFar) {
  ASSERT_EQ(::GetForegroundWindow(), form_.Handle()) << "keys reach the foreground window";
  TForm1& f = form_;
  const struct {
    const char* name;
    ui::TWinControl* focus;
  } cases[] = {
      {"in the memo", &f.Memo1}, {"in the prefix edit", &f.Edit1}, {"in the list", &f.ListBox1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::ResetForm(form_);
    form_.CheckBox1.SetChecked(false);
    auto share = std::make_shared<SlowShare>(1000000);
    form_.ListFolder(path_, share, share);
    ::SetFocus(c.focus->Handle());
    ASSERT_TRUE(
        test::PumpUntil([&] { return ShowsProgress() && form_.ListBox1.Items.Count() > 0; }, 5000))
        << "the progress shows half a second into the Load, and rows came";
    ASSERT_EQ(::GetFocus(), c.focus->Handle());

    test::Press(VK_ESCAPE);
    // Timed from here, where this thread goes on to handle the window's messages.
    const long long pressed = test::Ticks();
    ASSERT_TRUE(test::PumpUntil([&] { return !form_.Loading(); }, 5000)) << "Esc stopped the Load";
    const double stoppedAfter = test::TicksToMs(test::Ticks() - pressed);
    const int givenAtTheStop = share->given();
    std::printf("  the Load ended %.0f ms after Esc was pressed %s\n", stoppedAfter, c.name);
    EXPECT_LT(stoppedAfter, 500.0);

    // The share would give entries for minutes: a reading that went on after the stop would
    // neither close it soon nor leave the entries given as they were.
    const int kept = form_.ListBox1.Items.Count();
    EXPECT_TRUE(test::PumpUntil([&] { return share->closed(); }, 5000))
        << "the reading ended with the stop";
    test::Pump();
    EXPECT_LE(share->given(), givenAtTheStop + 1) << "entries read after the stop";
    EXPECT_EQ(form_.ListBox1.Items.Count(), kept) << "a stopped Load adds no row";
    EXPECT_FALSE(share->exhausted()) << "the share was not read to its end";
    ExpectAPrefixOfTheShare(*share);
    EXPECT_EQ(form_.Label1.Caption(), path_);
    EXPECT_EQ(form_.Label1.Hint, path_);
    EXPECT_EQ(test::Beeps(), 0) << "no information beep: the listing is not complete";
    EXPECT_TRUE(test::MessageBoxes().shown.empty()) << "Esc asks nothing";
    EXPECT_EQ(::GetFocus(), c.focus->Handle()) << "the focus stays";
    EXPECT_EQ(f.Memo1.Caption(), u"") << "the Esc reached no control";
    EXPECT_EQ(f.Edit1.Caption(), u"");
  }

  auto whole = std::make_shared<SlowShare>(20000, false);
  form_.ListFolder(path_, whole, whole);
  ASSERT_TRUE(test::WaitForLoad(form_));
  ExpectRowsOfTheShare(20000);
  EXPECT_EQ(test::Beeps(), 1);
}

// The close question is the system's own message box here, so its modal loop is the one the
// Load's messages go through while it asks.
TEST_F(LongLoadTest, TheCloseQuestionAskedDuringALoadLetsItGoOnAndNoKeepsTheProgramAndTheRows) {
  const struct {
    const char* name;
    const wchar_t* watcherAction;
    std::function<void()> ask;
  } cases[] = {
      {"Alt+F4", L"none", [] { test::Press(VK_F4, {VK_MENU}); }},
      // Without a window manager, Wine leaves the caption to the window manager that is not
      // there: over it WindowFromPoint gives the desktop, and no click reaches the close box.
      // The close box, Windows' own or the window manager's under Wine, sends this.
      {"the close box", L"none",
       [this] { ::PostMessageW(form_.Handle(), WM_SYSCOMMAND, SC_CLOSE, 0); }},
      {"the end of the session", L"endsession", [] {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::ResetForm(form_);
    form_.CheckBox1.SetChecked(false);
    ::SetForegroundWindow(form_.Handle());
    ::SetFocus(form_.ListBox1.Handle());
    auto share = std::make_shared<SlowShare>(1000000);
    Watcher watcher(form_, c.watcherAction, 2);
    ASSERT_TRUE(watcher.started()) << watcher.why();
    CloseQuestion question(form_, IDNO);
    form_.ListFolder(path_, share, share);
    watcher.WindowAnswers();
    ASSERT_TRUE(test::PumpUntil([&] { return ShowsProgress(); }, 5000))
        << "the progress shows half a second into the Load";
    c.ask();
    const CloseQuestion::Seen seen = question.Answered();
    ASSERT_TRUE(seen.asked) << "the close question came";
    EXPECT_EQ(seen.text, L"Na pewno chcesz zamknąć program ?");
    EXPECT_GT(seen.rowsLater, seen.rowsWhenAsked) << "rows kept coming while the box was up";
    EXPECT_TRUE(seen.labelLater.starts_with(ui::Wide(path_ + u" — wczytano ")))
        << "the Load went on while the box was up";

    ASSERT_TRUE(form_.Loading()) << "the Load still ran after the answer";
    share->End();
    ASSERT_TRUE(test::WaitForLoad(form_));
    const WatchReport report = watcher.Finish();
    if (c.watcherAction == std::wstring(L"endsession")) {
      EXPECT_NE(report.actedAt, 0);
      EXPECT_EQ(report.answer, FALSE) << "No refuses the end of the session";
    }
    EXPECT_TRUE(::IsWindow(form_.Handle()));
    EXPECT_TRUE(share->exhausted()) << "the Load went on to its end";
    ExpectRowsOfTheShare(share->given());
    EXPECT_EQ(test::Beeps(), 1) << "a complete listing";
    EXPECT_EQ(form_.Label1.Caption(), path_);
  }
}

}  // namespace

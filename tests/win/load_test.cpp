// The Load command against real folders: the folder dialog is the only stand-in. The long Loads,
// over a slow generated share, are in long_load_test.cpp.
#include <windows.h>
#include <shlobj.h>
#include <shellapi.h>

#include <algorithm>
#include <memory>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/text.h"
#include "listing/file_size.h"
#include "listing/file_system.h"
#include "listing/folder_item.h"
#include "listing/load.h"
#include "support/app_fixture.h"
#include "support/drop.h"
#include "clipboard.h"
#include "host.h"
#include "temp_folder.h"
#include "ui/text_convert.h"

namespace {

using Rows = std::vector<std::u16string>;

using test::PostDrop;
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
  ASSERT_EQ(test::DriveTypeOnceItIs(kNetworkDrive, DRIVE_REMOTE), static_cast<UINT>(DRIVE_REMOTE))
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

}  // namespace

// Faults and bad input: each case shows that nothing is lost and the program goes on.
#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/size_label.h"
#include "core/text.h"
#include "listing/file_system.h"
#include "support/app_fixture.h"
#include "clipboard.h"
#include "host.h"
#include "resources.h"
#include "temp_folder.h"
#include "ui/text_convert.h"

namespace {

using spisator::core::FormatSizeLabel;
using spisator::core::IntToText;

using ui::Wide;

class FaultTest : public testing::Test {
 protected:
  void SetUp() override {
    test::ResetForm(form_);
    form_.BrowseForFolder = [this](BROWSEINFOW&) {
      return ::ILCreateFromPathW(Wide(folder_.Path()));
    };
  }
  void TearDown() override {
    form_.BrowseForFolder = [](BROWSEINFOW& info) { return ::SHBrowseForFolderW(&info); };
  }
  std::vector<std::u16string> Lines() const {
    std::vector<std::u16string> lines;
    for (int i = 0; i < form_.ListBox1.Items.Count(); ++i)
      lines.push_back(form_.ListBox1.Items.Get(i));
    std::sort(lines.begin(), lines.end());
    return lines;
  }
  std::u16string LabelOf(const std::u16string& line) const {
    for (int i = 0; i < form_.ListBox1.Items.Count(); ++i)
      if (form_.ListBox1.Items.Get(i) == line) return form_.SizeLabels->Get(i);
    return u"(no such row)";
  }
  void ListFiles() {
    form_.CheckBox1.SetChecked(false);
    form_.Button1.Click();
    ASSERT_TRUE(test::WaitForLoad(form_));
    ASSERT_EQ(form_.ListBox1.Items.Count(), form_.SizeLabels->Count());
  }

  TForm1& form_ = test::Form();
  test::TempFolder folder_;
};

TEST_F(FaultTest, NamesOfEveryKindWindowsAllows) {
  const std::vector<std::u16string> names{
      u".hidden",
      u"..two dots",
      u"a b .txt",
      u"R&D.doc",
      u"100%.txt",
      u"it's.txt",
      u"#1.txt",
      u"🐢 żółw.txt",
      u"日本語の名前.txt",
      u"x",
      u"no extension.",
      std::u16string(251, u'n') + u".txt",  // 255 code units, the longest a name may be
  };
  for (std::size_t i = 0; i < names.size(); ++i) folder_.File(names[i], i + 1);
  ASSERT_GT((folder_ / names.back()).size(), 260u);

  ListFiles();
  std::vector<std::u16string> expected = names;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Lines(), expected);
  for (std::size_t i = 0; i < names.size(); ++i)
    EXPECT_EQ(LabelOf(names[i]), IntToText(static_cast<int>(i + 1)) + u" (B)") << i;

  // In the anchor form the link escapes '&', '%' and '#' and the anchor text '&' alone; the other
  // names stay whole.
  form_.CheckBox4.SetChecked(true);
  ListFiles();
  EXPECT_EQ(LabelOf(u"R&amp;D.doc\">R&amp;D</a>"), u"4 (B)");
  EXPECT_EQ(LabelOf(u"100%25.txt\">100%</a>"), u"5 (B)");
  EXPECT_EQ(LabelOf(u"it's.txt\">it's</a>"), u"6 (B)");
  EXPECT_EQ(LabelOf(u"%231.txt\">#1</a>"), u"7 (B)");
  EXPECT_EQ(LabelOf(u"🐢 żółw.txt\">🐢 żółw</a>"), u"8 (B)");
  EXPECT_EQ(LabelOf(u".hidden\"></a>"), u"1 (B)");
}

TEST_F(FaultTest, MemoLinesOfEveryKind) {
  folder_.File(u"a.txt", 1);
  folder_.File(u"b", 2);
  folder_.File(u"c.", 3);
  struct Case {
    const char* name;
    std::u16string memo;
    bool exclude;
    std::vector<std::u16string> lines;
  };
  const std::u16string longLine(10000, u'x');
  std::u16string tenThousand;
  for (int i = 0; i < 10000; ++i) tenThousand += i == 5000 ? u"txt\r\n" : u"pdf\r\n";
  const Case cases[] = {
      {"an empty line matches the lone dot", u"\r\n\r\n", false, {u"c.", u"c."}},
      {"blanks match nothing", u"   \r\n txt", false, {}},
      {"a very long line", longLine, false, {}},
      {"a very long line, excluding", longLine, true, {u"a.txt", u"b", u"c."}},
      {"ten thousand lines, one matching", tenThousand, false, {u"a.txt"}},
      {"ten thousand lines, excluding", tenThousand, true, {u"b", u"c."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    form_.Memo1.SetCaption(c.memo);
    ASSERT_EQ(form_.Memo1.Caption().size(), c.memo.size()) << "the memo holds the whole text";
    form_.CheckBox6.SetChecked(c.exclude);
    ListFiles();
    EXPECT_EQ(Lines(), c.lines);
  }
}

TEST_F(FaultTest, PrefixAndSuffixOf32000Characters) {
  folder_.File(u"f.txt", 1);
  const std::u16string prefix(32000, u'<');
  const std::u16string suffix(32000, u'>');
  form_.Edit1.SetCaption(prefix);
  form_.Edit2.SetCaption(suffix);
  ASSERT_EQ(form_.Edit1.Caption(), prefix) << "the box keeps all of it";
  ListFiles();
  ASSERT_EQ(form_.ListBox1.Items.Count(), 1);
  EXPECT_EQ(form_.ListBox1.Items.Get(0), prefix + u"f.txt" + suffix);
  form_.Button2.Click();
  EXPECT_EQ(test::ReadClipboard().text, prefix + u"f.txt" + suffix + u"\r\n");
}

// File i has a size of its own whose label no other file shares (1024 + 11 i bytes: the labels
// step by more than 0.01 KB), so a label on another file's row shows.
std::uint64_t VanishingSize(int i) { return 1024 + 11 * static_cast<std::uint64_t>(i); }

// Every second file is deleted after the enumeration has given it and just before its size is
// looked up, so it surely vanishes in between: its row stays, with a label of its own ("N\A",
// since it has no size any more), and no other row takes its label or loses its own.
TEST_F(FaultTest, EntriesVanishingDuringTheScanKeepRowsAndLabelsTogether) {
  constexpr int kFiles = 3000;
  for (int i = 0; i < kFiles; ++i)
    folder_.SparseFile(u"v" + IntToText(i) + u".bin", VanishingSize(i));
  class DeletedBeforeLookup final : public spisator::core::FileSizeLookup {
   public:
    std::uint64_t QueryFileSize(std::u16string_view path) override {
      const std::u16string name(path.substr(path.rfind(u'\\') + 1));
      if (std::stoi(std::string(name.begin() + 1, name.end() - 4)) % 2 == 0) {
        if (::DeleteFileW(Wide(std::u16string(path)))) deleted.fetch_add(1);
      }
      return sizes_->QueryFileSize(path);
    }
    unsigned LookupsInFlight(std::u16string_view folder) override {
      return sizes_->LookupsInFlight(folder);
    }
    std::atomic<int> deleted{0};

   private:
    std::shared_ptr<spisator::core::FileSizeLookup> sizes_ = FileSystemSizes();
  };
  auto sizes = std::make_shared<DeletedBeforeLookup>();
  form_.CheckBox1.SetChecked(false);
  form_.ListFolder(folder_.Path(), FileSystemEntries(), sizes);
  ASSERT_TRUE(test::WaitForLoad(form_));
  ASSERT_EQ(sizes->deleted.load(), kFiles / 2) << "each even file vanished before its lookup";

  ASSERT_EQ(form_.ListBox1.Items.Count(), kFiles) << "every file enumerated has its row";
  ASSERT_EQ(form_.SizeLabels->Count(), kFiles);
  int vanished = 0;
  std::u16string labelOfFile1;
  for (int i = 0; i < kFiles; ++i) {
    const std::u16string line = form_.ListBox1.Items.Get(i);
    ASSERT_TRUE(line.starts_with(u"v") && line.ends_with(u".bin")) << "row " << i;
    const int file = std::stoi(std::string(line.begin() + 1, line.end() - 4));
    const std::u16string label = form_.SizeLabels->Get(i);
    if (file == 1) labelOfFile1 = label;
    if (file % 2 == 0) {
      EXPECT_EQ(label, u"N\\A") << "row " << i << ": its file is gone";
      ++vanished;
    } else {
      EXPECT_EQ(label, FormatSizeLabel(VanishingSize(file), u".")) << "row " << i;
    }
  }
  EXPECT_EQ(vanished, kFiles / 2);
  // One label written out, so that a fault of the decimal separator would show too (the test
  // prefix's locale has a full stop).
  EXPECT_EQ(labelOfFile1, u"1.01 (KB)");
  EXPECT_EQ(test::Beeps(), 1);
}

// A folder of `count` generated files whose enumeration fails after `failAfter` of them with
// `error`, as a share does when the network goes; file i is "f<i>.txt" of i + 1 bytes.
class FailingFolder final : public spisator::core::DirectoryEnumeration {
 public:
  FailingFolder(int count, int failAfter, std::uint32_t error)
      : count_(count), failAfter_(failAfter), error_(error) {}
  spisator::core::FindResult FindFirst(std::u16string_view,
                                       spisator::core::DirectoryEntry& entry) override {
    return FindNext(entry);
  }
  spisator::core::FindResult FindNext(spisator::core::DirectoryEntry& entry) override {
    if (next_ == failAfter_) return spisator::core::FindFailed(error_);
    if (next_ == count_) return spisator::core::kNoMoreEntries;
    name_ = u"f" + IntToText(next_++) + u".txt";
    entry.name = name_;
    entry.attributes = FILE_ATTRIBUTE_ARCHIVE;
    return spisator::core::kFoundEntry;
  }
  void FindClose() override { ++closes; }
  int closes = 0;

 private:
  int count_;
  int failAfter_;
  std::uint32_t error_;
  int next_ = 0;
  std::u16string name_;
};

class SizeFromName final : public spisator::core::FileSizeLookup {
 public:
  std::uint64_t QueryFileSize(std::u16string_view path) override {
    const std::size_t start = path.rfind(u'f') + 1;
    return std::stoull(
               std::string(path.begin() + static_cast<std::ptrdiff_t>(start), path.end() - 4)) +
           1;
  }
};

TEST_F(FaultTest, AnEnumerationFailingPartWayKeepsItsRowsAndShowsOneErrorBox) {
  form_.CheckBox1.SetChecked(false);
  const std::u16string path = u"\\\\serwer\\udział\\raporty";
  auto folder = std::make_shared<FailingFolder>(500, 200, ERROR_NETNAME_DELETED);
  form_.ListFolder(path, folder, std::make_shared<SizeFromName>());
  ASSERT_TRUE(test::WaitForLoad(form_));

  ASSERT_EQ(form_.ListBox1.Items.Count(), 200);
  ASSERT_EQ(form_.SizeLabels->Count(), 200);
  for (int i = 0; i < 200; ++i) {
    EXPECT_EQ(form_.ListBox1.Items.Get(i), u"f" + IntToText(i) + u".txt");
    EXPECT_EQ(form_.SizeLabels->Get(i), FormatSizeLabel(static_cast<std::uint64_t>(i) + 1, u"."));
  }
  EXPECT_EQ(folder->closes, 1);
  EXPECT_EQ(form_.Label1.Caption(), path);
  EXPECT_EQ(test::Beeps(), 0);
  ASSERT_EQ(test::MessageBoxes().shown.size(), 1u);
  // The whole sentence, with the system's text for ERROR_NETNAME_DELETED as Wine and English
  // Windows give it.
  const std::u16string reason = test::RunningUnderWine()
                                    ? u"Network name deleted."
                                    : u"The specified network name is no longer available.";
  EXPECT_EQ(test::MessageBoxes().shown[0].text,
            u"Nie można odczytać katalogu „\\\\serwer\\udział\\raporty”: " + reason);
  EXPECT_EQ(test::MessageBoxes().shown[0].flags, static_cast<UINT>(MB_OK | MB_ICONERROR));

  // Sizes that cannot be read are no error of the listing: "N\A", a complete Load, the beep.
  struct NoSizes final : spisator::core::FileSizeLookup {
    std::uint64_t QueryFileSize(std::u16string_view) override { return 0; }
  };
  form_.ListFolder(path, std::make_shared<FailingFolder>(3, -1, 0), std::make_shared<NoSizes>());
  ASSERT_TRUE(test::WaitForLoad(form_));
  EXPECT_EQ(form_.ListBox1.Items.Count(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(form_.SizeLabels->Get(i), u"N\\A");
  EXPECT_EQ(test::Beeps(), 1);
  EXPECT_EQ(test::MessageBoxes().shown.size(), 1u);
}

struct Usage {
  unsigned long handles;
  long gdi;
  long windows;
  std::size_t privateBytes;
};

Usage Measure() {
  return Usage{test::KernelHandles(), test::GdiObjects(), test::ThreadWindows(),
               test::PrivateBytes()};
}

TEST_F(FaultTest, HundredLoadsOfTenThousandFilesLeaveNothingBehind) {
  for (int i = 0; i < 10000; ++i)
    folder_.File(u"file_" + IntToText(i) + u".txt", static_cast<std::uint64_t>(i % 7));
  form_.CheckBox3.SetChecked(true);
  ListFiles();
  ASSERT_EQ(form_.ListBox1.Items.Count(), 10000);
  ::UpdateWindow(form_.ListBox1.Handle());
  // A Load that runs past half a second shows its task-bar progress; the first task-bar object of
  // the process loads its module, which keeps a handle for the process's life. On a busy machine
  // only a later Load may get there, so the object is made once before counting.
  ITaskbarList3* taskbar = nullptr;
  if (SUCCEEDED(::CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_PPV_ARGS(&taskbar))))
    taskbar->Release();
  const Usage first = Measure();

  for (int load = 1; load < 100; ++load) {
    form_.Button1.Click();
    ASSERT_TRUE(test::WaitForLoad(form_));
    ::UpdateWindow(form_.ListBox1.Handle());
  }
  test::Pump();
  const Usage last = Measure();
  EXPECT_EQ(form_.ListBox1.Items.Count(), 10000);
  EXPECT_EQ(form_.SizeLabels->Count(), 10000);
  EXPECT_EQ(last.handles, first.handles);
  EXPECT_EQ(last.gdi, first.gdi);
  EXPECT_EQ(last.windows, first.windows);
  // Heaps keep some pages after a free; a leak of one row per load would be 100 x 10,000 rows.
  EXPECT_LT(last.privateBytes, first.privateBytes + 4 * 1024 * 1024)
      << first.privateBytes << " -> " << last.privateBytes;
  EXPECT_EQ(test::Beeps(), 100);
}

}  // namespace

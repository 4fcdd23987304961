// End to end: the real spisator.exe started as a user starts it and driven from outside, through
// nothing but the standard Win32 calls a user's tools would make (window texts and classes,
// button clicks, the folder dialog's tree, the clipboard, the mouse and the screen).
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <algorithm>
#include <cwctype>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "clipboard.h"
#include "program.h"
#include "temp_folder.h"

namespace {

constexpr wchar_t kMainCaption[] = L"Spisator ....";
constexpr wchar_t kBrowseTitle[] = L"Wybierz katalog ....";
constexpr wchar_t kCloseCaption[] = L"Potwierdź zamknięcie programu";
constexpr wchar_t kCloseQuestion[] = L"Na pewno chcesz zamknąć program ?";
constexpr COLORREF kHintBackground = RGB(255, 255, 225);

// --- small helpers over windows ------------------------------------------------------------------

using test::ClassOf;
using test::kLongWait;
using test::ProcessOf;
using test::Program;
using test::TextOf;
using test::TopWindowsOf;
using test::WaitFor;

// The direct children of `parent`, in z-order.
std::vector<HWND> ChildrenOf(HWND parent) {
  std::vector<HWND> children;
  for (HWND child = ::GetWindow(parent, GW_CHILD); child != nullptr;
       child = ::GetWindow(child, GW_HWNDNEXT))
    children.push_back(child);
  return children;
}

HWND ChildOf(HWND parent, const wchar_t* windowClass, const std::wstring& text) {
  for (HWND child : ChildrenOf(parent)) {
    if (ClassOf(child) == windowClass && TextOf(child) == text) return child;
  }
  return nullptr;
}

RECT RectIn(HWND window, HWND parent) {
  RECT r{};
  ::GetWindowRect(window, &r);
  ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

std::wstring Lower(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
  return text;
}

// --- the clipboard -------------------------------------------------------------------------------

bool PutOnClipboard(const std::wstring& text) {
  return test::PutOnClipboard(std::u16string(text.begin(), text.end()), nullptr, 5000);
}

std::wstring TextOnClipboard() {
  const test::ClipboardText clip = test::ReadClipboard(5000);
  if (!clip.present) return L"<no CF_UNICODETEXT on the clipboard, or it could not be opened>";
  return std::wstring(clip.text.begin(), clip.text.end());
}

// --- the program in its own process --------------------------------------------------------------

// A block of memory inside the program's process, for messages whose pointers are not carried
// across processes (the tree view's).
class RemoteMemory {
 public:
  RemoteMemory(HANDLE process, SIZE_T size) : process_(process) {
    base_ = static_cast<char*>(
        ::VirtualAllocEx(process, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  }
  ~RemoteMemory() {
    if (base_ != nullptr) ::VirtualFreeEx(process_, base_, 0, MEM_RELEASE);
  }
  RemoteMemory(const RemoteMemory&) = delete;
  RemoteMemory& operator=(const RemoteMemory&) = delete;

  bool Valid() const { return base_ != nullptr; }
  char* At(SIZE_T offset) const { return base_ + offset; }
  bool Write(SIZE_T offset, const void* data, SIZE_T size) const {
    return ::WriteProcessMemory(process_, base_ + offset, data, size, nullptr) != FALSE;
  }
  bool Read(SIZE_T offset, void* data, SIZE_T size) const {
    return ::ReadProcessMemory(process_, base_ + offset, data, size, nullptr) != FALSE;
  }

 private:
  HANDLE process_;
  char* base_ = nullptr;
};

// The folder dialog's tree view, read and driven from outside.
class RemoteTree {
 public:
  RemoteTree(HWND tree, HANDLE process) : tree_(tree), memory_(process, 4096) {}
  bool Valid() const { return memory_.Valid(); }

  std::wstring Text(HTREEITEM item) const {
    constexpr int kChars = 512;
    TVITEMW request{};
    request.mask = TVIF_TEXT;
    request.hItem = item;
    request.pszText = reinterpret_cast<wchar_t*>(memory_.At(sizeof(TVITEMW)));
    request.cchTextMax = kChars;
    const wchar_t none = L'\0';
    if (!memory_.Write(0, &request, sizeof(request)) ||
        !memory_.Write(sizeof(TVITEMW), &none, sizeof(none)))
      return L"<unwritable>";
    if (!::SendMessageW(tree_, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(memory_.At(0))))
      return L"<no item>";
    std::wstring text(kChars, L'\0');
    if (!memory_.Read(sizeof(TVITEMW), text.data(), kChars * sizeof(wchar_t))) return L"<unread>";
    text.resize(wcsnlen(text.c_str(), kChars));
    return text;
  }
  HTREEITEM Next(HTREEITEM item, UINT which) const {
    return reinterpret_cast<HTREEITEM>(
        ::SendMessageW(tree_, TVM_GETNEXTITEM, which, reinterpret_cast<LPARAM>(item)));
  }
  // The children of `item`, after expanding it as a click on its button does.
  std::vector<HTREEITEM> Expand(HTREEITEM item) const {
    ::SendMessageW(tree_, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
    std::vector<HTREEITEM> children;
    for (HTREEITEM child = Next(item, TVGN_CHILD); child != nullptr; child = Next(child, TVGN_NEXT))
      children.push_back(child);
    return children;
  }
  std::wstring Names(const std::vector<HTREEITEM>& items) const {
    std::wstring names;
    for (HTREEITEM item : items) names += L"'" + Text(item) + L"' ";
    return names;
  }
  void Select(HTREEITEM item) const {
    ::SendMessageW(tree_, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
  }
  HTREEITEM Selected() const { return Next(nullptr, TVGN_CARET); }

 private:
  HWND tree_;
  RemoteMemory memory_;
};

std::string Narrow(const std::wstring& text) {
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), narrow.data(),
                        size, nullptr, nullptr);
  return narrow;
}

// --- the fixture folder --------------------------------------------------------------------------

struct FixtureFile {
  const char16_t* name;
  DWORD size;
};
constexpr FixtureFile kFixtureFiles[] = {{u"alfa.txt", 10}, {u"beta.pdf", 2000}, {u"gamma.txt", 0}};
constexpr char16_t kFixtureFolder[] = u"delta";

// A folder of known content in the Wine temp folder, not dot-named and without desktop.ini, so
// the shell's dialog shows it; removed with everything in it when the object goes.
class FixtureFolder {
 public:
  FixtureFolder() : path_(folder_.Path().begin(), folder_.Path().end()) {
    try {
      for (const FixtureFile& file : kFixtureFiles) folder_.File(file.name, file.size);
      folder_.Folder(kFixtureFolder);
      created_ = true;
    } catch (const std::exception&) {
      created_ = false;
    }
  }

  bool Created() const { return created_; }
  const std::wstring& Path() const { return path_; }

  // The names of the files ending in `extension`, in the order the file system reports them.
  std::vector<std::wstring> FilesEndingIn(const std::wstring& extension) const {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data;
    HANDLE find = ::FindFirstFileW((path_ + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
      const std::wstring name = data.cFileName;
      if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name.size() > extension.size() &&
          Lower(name.substr(name.size() - extension.size())) == extension)
        names.push_back(name);
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
    return names;
  }

 private:
  test::TempFolder folder_;
  std::wstring path_;
  bool created_ = false;
};

// --- the session: one fixture folder and one running program shared by the cases ----------------

struct Controls {
  HWND list = nullptr;
  HWND label = nullptr;
  HWND load = nullptr;
  HWND copyLines = nullptr;
  HWND copyLine = nullptr;
  HWND showFolders = nullptr;
  HWND numbered = nullptr;
  HWND prefix = nullptr;
  HWND suffix = nullptr;
  HWND memo = nullptr;
};

class EndToEndTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { fixture_ = std::make_unique<FixtureFolder>(); }
  static void TearDownTestSuite() {
    program_.reset();
    fixture_.reset();
  }

  static FixtureFolder& Fixture() { return *fixture_; }

  // The running program and its main window, started (again) when there is none.
  static Program* RunningProgram() {
    if (program_ != nullptr && program_->Running() && ::IsWindow(main_)) return program_.get();
    program_.reset();
    loadedRows_.clear();
    loadTried_ = false;
    program_ = std::make_unique<Program>();
    if (!program_->Started()) return nullptr;
    main_ = program_->MainWindow();
    if (main_ == nullptr) return nullptr;
    // Let the new window settle on the display before the mouse or the keyboard reach it.
    ::WaitForInputIdle(program_->Handle(), 5000);
    ::Sleep(300);
    controls_ = FindControls(main_);
    return program_.get();
  }

  static Controls FindControls(HWND main) {
    Controls c;
    c.list = ::FindWindowExW(main, nullptr, L"ListBox", nullptr);
    c.label = ChildOf(main, L"Static", L"Katalog");
    c.load = ChildOf(main, L"Button", L"Wczytaj");
    c.copyLines = ChildOf(main, L"Button", L"Do schowka");
    c.copyLine = ChildOf(main, L"Button", L"Jako linię");
    c.showFolders = ChildOf(main, L"Button", L"Pokaż foldery, inaczej pliki");
    c.numbered = ChildOf(main, L"Button", L"Numeruj od początku");
    // The single-line edits left to right: prefix, then suffix; the memo is the multi-line one.
    std::vector<HWND> singleLine;
    for (HWND child : ChildrenOf(main)) {
      if (ClassOf(child) != L"Edit") continue;
      if (::GetWindowLongW(child, GWL_STYLE) & ES_MULTILINE)
        c.memo = child;
      else
        singleLine.push_back(child);
    }
    std::sort(singleLine.begin(), singleLine.end(),
              [main](HWND a, HWND b) { return RectIn(a, main).left < RectIn(b, main).left; });
    if (singleLine.size() == 2) {
      c.prefix = singleLine[0];
      c.suffix = singleLine[1];
    }
    return c;
  }

  static std::vector<std::wstring> ListRows() {
    std::vector<std::wstring> rows;
    const auto count = ::SendMessageW(controls_.list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      const auto length = ::SendMessageW(controls_.list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
      std::wstring row(static_cast<std::size_t>(std::max<LRESULT>(length, 0)) + 1, L'\0');
      const auto copied = ::SendMessageW(controls_.list, LB_GETTEXT, static_cast<WPARAM>(i),
                                         reinterpret_cast<LPARAM>(row.data()));
      row.resize(static_cast<std::size_t>(std::max<LRESULT>(copied, 0)));
      rows.push_back(row);
    }
    return rows;
  }

  // The folder dialog of the program: the #32770 that shows the Load button's title.
  static HWND FolderDialog() {
    return WaitFor([] {
      for (HWND box : TopWindowsOf(program_->Id(), L"#32770")) {
        if (ChildOf(box, L"Static", kBrowseTitle) != nullptr) return box;
      }
      return HWND{};
    });
  }

  // Picks `path` in the dialog's tree as a user does: from the root through the drive and every
  // folder of the path, each expanded and then the next one chosen by its shown name.
  static void PickInTree(HWND dialog, const std::wstring& path) {
    HWND treeWindow = ::FindWindowExW(dialog, nullptr, L"SysTreeView32", nullptr);
    ASSERT_NE(treeWindow, nullptr) << "folder dialog: it has no tree view";
    RemoteTree tree(treeWindow, program_->Handle());
    ASSERT_TRUE(tree.Valid()) << "folder dialog: no memory for the tree's items in the program";

    const HTREEITEM root = tree.Next(nullptr, TVGN_ROOT);
    ASSERT_NE(root, nullptr) << "folder dialog: the tree is empty";
    // The drive sits one level below a child of the root ("My Computer" in Wine, "This PC" in
    // Windows); it shows as "<label> (C:)".
    const std::wstring drive = L"(" + path.substr(0, 2) + L")";
    HTREEITEM current = nullptr;
    std::wstring seen;
    for (HTREEITEM top : tree.Expand(root)) {
      for (HTREEITEM child : tree.Expand(top)) {
        const std::wstring text = tree.Text(child);
        if (text.size() >= drive.size() &&
            Lower(text.substr(text.size() - drive.size())) == Lower(drive))
          current = child;
      }
      if (current != nullptr) break;
      seen += tree.Text(top) + L" ";
    }
    ASSERT_NE(current, nullptr) << "folder dialog: no item for the drive " << Narrow(drive)
                                << " under the root's children " << Narrow(seen);

    std::size_t start = 3;  // after "C:\"
    while (start < path.size()) {
      std::size_t end = path.find(L'\\', start);
      if (end == std::wstring::npos) end = path.size();
      const std::wstring part = path.substr(start, end - start);
      start = end + 1;
      const std::vector<HTREEITEM> children = tree.Expand(current);
      const auto match = std::find_if(children.begin(), children.end(), [&](HTREEITEM item) {
        return Lower(tree.Text(item)) == Lower(part);
      });
      ASSERT_NE(match, children.end())
          << "folder dialog: no item '" << Narrow(part) << "' under '" << Narrow(tree.Text(current))
          << "'; it has: " << Narrow(tree.Names(children));
      current = *match;
    }
    tree.Select(current);
    ASSERT_EQ(tree.Selected(), current)
        << "folder dialog: the tree did not take the selection of " << Narrow(path);
    EXPECT_EQ(tree.Text(current), path.substr(path.find_last_of(L'\\') + 1));
  }

  // Sets the options of a numbered .txt listing with <li> around each name, loads the fixture
  // folder through the folder dialog and gives the rows of the list.
  static void LoadFixture() {
    loadTried_ = true;
    ASSERT_TRUE(Fixture().Created()) << "fixture: could not make " << Narrow(Fixture().Path());
    ASSERT_NE(RunningProgram(), nullptr) << "start: spisator.exe did not show its main window";
    const Controls& c = controls_;
    ASSERT_NE(c.list, nullptr) << "controls: no list box";
    ASSERT_NE(c.label, nullptr) << "controls: no label 'Katalog'";
    ASSERT_NE(c.load, nullptr) << "controls: no button 'Wczytaj'";
    ASSERT_NE(c.showFolders, nullptr) << "controls: no check box 'Pokaż foldery, inaczej pliki'";
    ASSERT_NE(c.numbered, nullptr) << "controls: no check box 'Numeruj od początku'";
    ASSERT_NE(c.prefix, nullptr) << "controls: not two single-line edits";
    ASSERT_NE(c.memo, nullptr) << "controls: no multi-line edit";

    // Files, not folders; numbered; <li>name</li>; only .txt.
    ASSERT_EQ(::SendMessageW(c.showFolders, BM_GETCHECK, 0, 0), BST_CHECKED)
        << "options: folders are not shown at start";
    ::SendMessageW(c.showFolders, BM_CLICK, 0, 0);
    ASSERT_EQ(::SendMessageW(c.showFolders, BM_GETCHECK, 0, 0), BST_UNCHECKED)
        << "options: a click did not uncheck 'Pokaż foldery, inaczej pliki'";
    ASSERT_EQ(::SendMessageW(c.numbered, BM_GETCHECK, 0, 0), BST_UNCHECKED)
        << "options: numbering is on at start";
    ::SendMessageW(c.numbered, BM_CLICK, 0, 0);
    ASSERT_EQ(::SendMessageW(c.numbered, BM_GETCHECK, 0, 0), BST_CHECKED)
        << "options: a click did not tick 'Numeruj od początku'";
    ::SendMessageW(c.prefix, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"<li>"));
    ::SendMessageW(c.suffix, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"</li>"));
    ::SendMessageW(c.memo, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"txt"));
    ASSERT_EQ(TextOf(c.prefix), L"<li>");
    ASSERT_EQ(TextOf(c.suffix), L"</li>");
    ASSERT_EQ(TextOf(c.memo), L"txt");

    // Load: the dialog is modal, so the click is posted.
    ::PostMessageW(c.load, BM_CLICK, 0, 0);
    HWND dialog = FolderDialog();
    ASSERT_NE(dialog, nullptr) << "folder dialog: no #32770 of the program titled '"
                               << Narrow(kBrowseTitle) << "' within 15 s";
    EXPECT_EQ(::GetWindow(dialog, GW_OWNER), main_) << "folder dialog: not owned by the window";
    EXPECT_FALSE(::IsWindowEnabled(main_)) << "folder dialog: the main window is not disabled";
    PickInTree(dialog, Fixture().Path());
    if (testing::Test::HasFatalFailure()) return;
    HWND ok = ::GetDlgItem(dialog, IDOK);
    ASSERT_NE(ok, nullptr) << "folder dialog: no OK button";
    ASSERT_TRUE(::IsWindowEnabled(ok)) << "folder dialog: OK is disabled for the fixture folder";
    ::PostMessageW(ok, BM_CLICK, 0, 0);
    ASSERT_TRUE(WaitFor([dialog] { return !::IsWindow(dialog); }))
        << "folder dialog: still open 15 s after OK";

    // The label shows the folder once the listing is done.
    ASSERT_TRUE(WaitFor([&] { return TextOf(c.label) == Fixture().Path(); }))
        << "label: it shows '" << Narrow(TextOf(c.label)) << "', not the chosen folder "
        << Narrow(Fixture().Path());
    EXPECT_TRUE(::IsWindowEnabled(main_)) << "folder dialog: the window stays disabled";
    loadedRows_ = ListRows();
  }

  // The rows of the fixture's listing, loading it first when the running program has not.
  static std::vector<std::wstring> LoadedRows() {
    if (!loadTried_ || !program_ || !program_->Running()) LoadFixture();
    return loadedRows_;
  }

  static std::unique_ptr<FixtureFolder> fixture_;
  static std::unique_ptr<Program> program_;
  static HWND main_;
  static Controls controls_;
  static std::vector<std::wstring> loadedRows_;
  static bool loadTried_;
};

std::unique_ptr<FixtureFolder> EndToEndTest::fixture_;
std::unique_ptr<Program> EndToEndTest::program_;
HWND EndToEndTest::main_ = nullptr;
Controls EndToEndTest::controls_;
std::vector<std::wstring> EndToEndTest::loadedRows_;
bool EndToEndTest::loadTried_ = false;

TEST_F(EndToEndTest, ASecondStartEndsAtOnceAndLeavesTheFirstAlone) {
  Program* first = RunningProgram();
  ASSERT_NE(first, nullptr) << "start: spisator.exe did not show its main window within 15 s";
  ASSERT_TRUE(first->Running()) << "start: the first instance ended (another one was running?)";
  RECT before{};
  ::GetWindowRect(main_, &before);

  {
    Program second;
    ASSERT_TRUE(second.Started()) << "second start: CreateProcessW failed";
    EXPECT_EQ(second.ExitCode(kLongWait), 0u)
        << "second start: it did not end with status 0 within 15 s";
  }
  EXPECT_TRUE(first->Running()) << "second start: the first instance ended";
  ASSERT_TRUE(::IsWindow(main_)) << "second start: the first window is gone";
  EXPECT_TRUE(::IsWindowVisible(main_));
  EXPECT_EQ(TextOf(main_), kMainCaption);
  RECT after{};
  ::GetWindowRect(main_, &after);
  EXPECT_TRUE(::EqualRect(&before, &after)) << "second start: the first window moved";
}

TEST_F(EndToEndTest, LoadListsTheNumberedTxtFilesOfTheChosenFolder) {
  LoadFixture();
  if (HasFatalFailure()) return;
  const std::vector<std::wstring>& rows = loadedRows_;

  // Exactly the .txt files, each numbered by its row and wrapped in prefix and suffix, in the
  // order the file system gives them; no .pdf, no folder.
  const std::vector<std::wstring> names = Fixture().FilesEndingIn(L".txt");
  ASSERT_EQ(names.size(), 2u) << "fixture: not two .txt files";
  ASSERT_EQ(rows.size(), 2u) << "list: " << rows.size() << " rows instead of the two .txt files";
  std::vector<std::wstring> listed;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::wstring number = std::to_wstring(i + 1);
    ASSERT_EQ(rows[i].substr(0, number.size()), number)
        << "list: row " << i << " '" << Narrow(rows[i]) << "' does not start with its number";
    const std::wstring rest = rows[i].substr(number.size());
    ASSERT_TRUE(rest.starts_with(L"<li>") && rest.ends_with(L"</li>"))
        << "list: row '" << Narrow(rows[i]) << "' is not number + <li>name</li>";
    listed.push_back(rest.substr(4, rest.size() - 9));
  }
  std::vector<std::wstring> sortedListed = listed;
  std::sort(sortedListed.begin(), sortedListed.end());
  EXPECT_EQ(sortedListed, (std::vector<std::wstring>{L"alfa.txt", L"gamma.txt"}))
      << "list: not exactly alfa.txt and gamma.txt";
  EXPECT_EQ(listed, names) << "list: not in the order of the file system";
}

TEST_F(EndToEndTest, CopyButtonsPutTheRowsOnTheClipboard) {
  const std::vector<std::wstring> rows = LoadedRows();
  if (HasFatalFailure()) return;
  ASSERT_EQ(rows.size(), 2u) << "export: the load gave no usable rows";
  const Controls& c = controls_;
  ASSERT_NE(c.copyLines, nullptr) << "controls: no button 'Do schowka'";
  ASSERT_NE(c.copyLine, nullptr) << "controls: no button 'Jako linię'";

  // As lines: every row followed by CR LF.
  ASSERT_TRUE(PutOnClipboard(L"e2e sentinel")) << "clipboard: could not be prepared";
  ::SendMessageW(c.copyLines, BM_CLICK, 0, 0);
  EXPECT_EQ(TextOnClipboard(), rows[0] + L"\r\n" + rows[1] + L"\r\n")
      << "'Do schowka': the clipboard does not hold the rows as lines";

  // As one line, joined by what the prefix edit holds now; the rows keep the prefix they were
  // listed with.
  ASSERT_TRUE(PutOnClipboard(L"e2e sentinel")) << "clipboard: could not be prepared";
  ::SendMessageW(c.prefix, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L", "));
  ::SendMessageW(c.copyLine, BM_CLICK, 0, 0);
  EXPECT_EQ(TextOnClipboard(), rows[0] + L", " + rows[1])
      << "'Jako linię': the clipboard does not hold the rows joined by ', '";
  EXPECT_EQ(ListRows(), rows) << "'Jako linię': the list changed";
}

TEST_F(EndToEndTest, HoverOverThePrefixEditShowsTheProgramsHint) {
  ASSERT_NE(RunningProgram(), nullptr) << "start: spisator.exe did not show its main window";
  HWND prefix = controls_.prefix;
  ASSERT_NE(prefix, nullptr) << "controls: no prefix edit";

  // Onto the edit's centre: placed a little beside it, then moved there as a mouse moves.
  RECT edit{};
  ::GetWindowRect(prefix, &edit);
  const POINT centre{(edit.left + edit.right) / 2, (edit.top + edit.bottom) / 2};
  ASSERT_EQ(::WindowFromPoint(centre), prefix) << "hover: the prefix edit is covered";
  ::SetCursorPos(centre.x - 20, centre.y);
  ::Sleep(100);
  ::SetCursorPos(centre.x, centre.y);
  INPUT move{};
  move.type = INPUT_MOUSE;
  move.mi.dx = ::MulDiv(centre.x, 65535, ::GetSystemMetrics(SM_CXSCREEN) - 1);
  move.mi.dy = ::MulDiv(centre.y, 65535, ::GetSystemMetrics(SM_CYSCREEN) - 1);
  move.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  ASSERT_EQ(::SendInput(1, &move, sizeof(move)), 1u) << "hover: SendInput failed";
  struct CursorBack {
    ~CursorBack() { ::SetCursorPos(0, 0); }
  } cursorBack;

  HWND hint = program_->TopWindow(L"SpisatorHint", L"Wstaw przed", 3000);
  ASSERT_NE(hint, nullptr) << "hover: no visible 'SpisatorHint' window 'Wstaw przed' within 3 s";

  HDC screen = ::GetDC(nullptr);
  const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
  ::ReleaseDC(nullptr, screen);
  const SIZE expected{::MulDiv(120, dpi, 96), ::MulDiv(30, dpi, 96)};
  // The hint takes its own size when it paints; give it that moment.
  RECT frame{};
  WaitFor(
      [&] {
        ::GetWindowRect(hint, &frame);
        return frame.right - frame.left == expected.cx && frame.bottom - frame.top == expected.cy;
      },
      1000);
  EXPECT_EQ(frame.right - frame.left, expected.cx) << "hint: width";
  EXPECT_EQ(frame.bottom - frame.top, expected.cy) << "hint: height";

  // Its background, read off the screen below its text.
  POINT probe{3, 25};
  ::ClientToScreen(hint, &probe);
  COLORREF pixel = CLR_INVALID;
  WaitFor(
      [&] {
        HDC dc = ::GetDC(nullptr);
        pixel = ::GetPixel(dc, probe.x, probe.y);
        ::ReleaseDC(nullptr, dc);
        return pixel == kHintBackground;
      },
      1000);
  EXPECT_EQ(pixel, kHintBackground)
      << "hint: background at client (3,25) is RGB(" << int{GetRValue(pixel)} << ","
      << int{GetGValue(pixel)} << "," << int{GetBValue(pixel)} << ")";
  EXPECT_EQ(ProcessOf(hint), program_->Id());
}

// Answers the program's close question with `button`; false when the question did not come.
bool AnswerCloseQuestion(const Program& program, HWND main, int button, std::string& problem) {
  ::PostMessageW(main, WM_CLOSE, 0, 0);
  HWND box = program.TopWindow(L"#32770", kCloseCaption);
  if (box == nullptr) {
    problem = "no box '" + Narrow(kCloseCaption) + "' within 15 s";
    return false;
  }
  if (ChildOf(box, L"Static", kCloseQuestion) == nullptr) {
    problem = "the box does not ask '" + Narrow(kCloseQuestion) + "'";
    return false;
  }
  HWND answer = ::GetDlgItem(box, button);
  if (answer == nullptr || ::GetDlgItem(box, button == IDYES ? IDNO : IDYES) == nullptr) {
    problem = "the box has not both Yes and No";
    return false;
  }
  ::PostMessageW(answer, BM_CLICK, 0, 0);
  if (!WaitFor([box] { return !::IsWindow(box); })) {
    problem = "the box stayed open 15 s after the answer";
    return false;
  }
  return true;
}

TEST_F(EndToEndTest, CloseAsksAndEndsOnlyOnYesThenTheProgramStartsAgain) {
  Program* program = RunningProgram();
  ASSERT_NE(program, nullptr) << "start: spisator.exe did not show its main window";
  std::string problem;

  ASSERT_TRUE(AnswerCloseQuestion(*program, main_, IDNO, problem)) << "close, No: " << problem;
  EXPECT_EQ(program->ExitCode(1000), STILL_ACTIVE) << "close, No: the program ended";
  EXPECT_TRUE(::IsWindow(main_) && ::IsWindowVisible(main_)) << "close, No: the window went";

  ASSERT_TRUE(AnswerCloseQuestion(*program, main_, IDYES, problem)) << "close, Yes: " << problem;
  EXPECT_EQ(program->ExitCode(kLongWait), 0u) << "close, Yes: no exit with status 0 within 15 s";

  // With the first instance gone, a new start is a first one again.
  Program again;
  ASSERT_TRUE(again.Started()) << "restart: CreateProcessW failed";
  HWND window = again.MainWindow();
  ASSERT_NE(window, nullptr) << "restart: no main window within 15 s";
  EXPECT_EQ(again.ExitCode(500), STILL_ACTIVE) << "restart: the program ended by itself";
  ASSERT_TRUE(AnswerCloseQuestion(again, window, IDYES, problem)) << "restart, close: " << problem;
  EXPECT_EQ(again.ExitCode(kLongWait), 0u) << "restart, close: no exit with status 0";
}

}  // namespace

// The session of the end-to-end cases: one fixture folder and one running program shared by
// them, the program's controls found from outside, and the steps the cases share.
#pragma once

#include <windows.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "folder_tree.h"
#include "program.h"
#include "support/fixture_folder.h"
#include "support/windows.h"

namespace e2e {

inline constexpr wchar_t kBrowseTitle[] = L"Wybierz katalog ....";
inline constexpr wchar_t kCloseCaption[] = L"Potwierdź zamknięcie programu";
inline constexpr wchar_t kCloseQuestion[] = L"Na pewno chcesz zamknąć program ?";

using test::ClassOf;
using test::kLongWait;
using test::ProcessOf;
using test::Program;
using test::TextOf;
using test::TopWindowsOf;
using test::WaitFor;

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
    if (!program_->Started()) {
      ADD_FAILURE() << "start: " << program_->Why();
      return nullptr;
    }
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
    const test::RemoteTreeText text(treeWindow, program_->Handle());
    ASSERT_TRUE(text.Valid()) << "folder dialog: no memory for the tree's items in the program";
    const test::TreeWalk walk = test::SelectInFolderTree(treeWindow, std::cref(text), path);
    ASSERT_NE(walk.item, nullptr) << "folder dialog: " << walk.failure;
    EXPECT_EQ(text(walk.item), path.substr(path.find_last_of(L'\\') + 1));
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

// Answers the program's close question with `button`; false when the question did not come.
bool AnswerCloseQuestion(const Program& program, HWND main, int button, std::string& problem);

}  // namespace e2e

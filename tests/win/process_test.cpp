// The real spisator.exe in its own processes: one instance per session, the close confirmation
// answered in the real message box, the exit status, and the window at 150 % DPI.
#include <windows.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

std::wstring ProgramPath() {
  wchar_t self[MAX_PATH];
  ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring path(self);
  path.resize(path.find_last_of(L'\\'));  // .../tests/win
  path.resize(path.find_last_of(L'\\'));  // .../tests
  path.resize(path.find_last_of(L'\\'));  // build folder
  return path + L"\\src\\app\\spisator.exe";
}

// Waits up to `ms` for `find` to give a window.
template <typename Find>
HWND WaitFor(Find find, int ms = 15000) {
  for (int waited = 0; waited < ms; waited += 50) {
    if (HWND found = find()) return found;
    ::Sleep(50);
  }
  return nullptr;
}

HWND TopWindowOf(DWORD process, const wchar_t* windowClass, const wchar_t* caption) {
  struct Search {
    DWORD process;
    const wchar_t* windowClass;
    const wchar_t* caption;
    HWND found;
  } search{process, windowClass, caption, nullptr};
  ::EnumWindows(
      [](HWND window, LPARAM data) -> BOOL {
        auto& s = *reinterpret_cast<Search*>(data);
        DWORD owner = 0;
        ::GetWindowThreadProcessId(window, &owner);
        wchar_t cls[64]{}, text[128]{};
        ::GetClassNameW(window, cls, 64);
        ::GetWindowTextW(window, text, 128);
        if (owner == s.process && ::IsWindowVisible(window) && std::wstring(cls) == s.windowClass &&
            std::wstring(text) == s.caption) {
          s.found = window;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

class Program {
 public:
  Program() {
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    std::wstring line = L"\"" + ProgramPath() + L"\"";
    started_ = ::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                &startup, &info_);
  }
  ~Program() {
    if (!started_) return;
    if (::WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT)
      ::TerminateProcess(info_.hProcess, 1);
    ::WaitForSingleObject(info_.hProcess, 10000);
    ::CloseHandle(info_.hThread);
    ::CloseHandle(info_.hProcess);
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  bool Started() const { return started_ != FALSE; }
  DWORD Id() const { return info_.dwProcessId; }
  HWND MainWindow() const {
    return WaitFor([this] { return TopWindowOf(Id(), L"SpisatorForm", L"Spisator ...."); });
  }
  HWND ConfirmBox() const {
    return WaitFor(
        [this] { return TopWindowOf(Id(), L"#32770", L"Potwierdź zamknięcie programu"); });
  }
  // The exit status, or STILL_ACTIVE when the process has not ended within `ms`.
  DWORD ExitCode(int ms) const {
    ::WaitForSingleObject(info_.hProcess, static_cast<DWORD>(ms));
    DWORD code = STILL_ACTIVE;
    ::GetExitCodeProcess(info_.hProcess, &code);
    return code;
  }

 private:
  PROCESS_INFORMATION info_{};
  BOOL started_ = FALSE;
};

std::wstring BoxText(HWND box) {
  std::wstring text;
  ::EnumChildWindows(
      box,
      [](HWND child, LPARAM data) -> BOOL {
        wchar_t cls[32]{}, t[256]{};
        ::GetClassNameW(child, cls, 32);
        ::GetWindowTextW(child, t, 256);
        if (std::wstring(cls) == L"Static" && t[0] != 0) *reinterpret_cast<std::wstring*>(data) = t;
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&text));
  return text;
}

void Answer(HWND box, int button) {
  HWND control = ::GetDlgItem(box, button);
  ASSERT_NE(control, nullptr);
  ::PostMessageW(control, BM_CLICK, 0, 0);
}

TEST(ProcessTest, OneInstancePerSessionAndTheCloseIsConfirmed) {
  Program first;
  ASSERT_TRUE(first.Started());
  HWND window = first.MainWindow();
  ASSERT_NE(window, nullptr);
  RECT before{};
  ::GetWindowRect(window, &before);

  {
    // A second start ends by itself with status 0 and leaves the first one alone.
    Program second;
    ASSERT_TRUE(second.Started());
    EXPECT_EQ(second.ExitCode(15000), 0u);
  }
  RECT after{};
  ::GetWindowRect(window, &after);
  EXPECT_TRUE(::IsWindow(window));
  EXPECT_EQ(before.left, after.left);
  EXPECT_EQ(before.top, after.top);

  // Close: the box asks; No keeps the program, Yes ends it with status 0.
  ::PostMessageW(window, WM_CLOSE, 0, 0);
  HWND box = first.ConfirmBox();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(BoxText(box), L"Na pewno chcesz zamknąć program ?");
  EXPECT_NE(::GetDlgItem(box, IDYES), nullptr);
  Answer(box, IDNO);
  EXPECT_EQ(first.ExitCode(1000), STILL_ACTIVE);
  EXPECT_TRUE(::IsWindow(window));

  // The end of the session asks the same question; No refuses it.
  std::thread answerer([&] {
    if (HWND asking = first.ConfirmBox()) Answer(asking, IDNO);
  });
  DWORD_PTR result = 1;
  ::SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 20000,
                        &result);
  answerer.join();
  EXPECT_EQ(result, static_cast<DWORD_PTR>(FALSE));
  EXPECT_EQ(first.ExitCode(500), STILL_ACTIVE);

  ::PostMessageW(window, WM_CLOSE, 0, 0);
  box = first.ConfirmBox();
  ASSERT_NE(box, nullptr);
  Answer(box, IDYES);
  EXPECT_EQ(first.ExitCode(15000), 0u);

  // Once the first instance has ended, the next start runs normally.
  Program third;
  ASSERT_TRUE(third.Started());
  EXPECT_NE(third.MainWindow(), nullptr);
}

class DpiSetting {
 public:
  explicit DpiSetting(DWORD dpi) {
    ::RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr, 0,
                      KEY_READ | KEY_WRITE, nullptr, &key_, nullptr);
    DWORD size = sizeof(old_);
    had_ = ::RegQueryValueExW(key_, L"LogPixels", nullptr, nullptr, reinterpret_cast<BYTE*>(&old_),
                              &size) == 0;
    ::RegSetValueExW(key_, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi),
                     sizeof(dpi));
  }
  ~DpiSetting() {
    if (had_)
      ::RegSetValueExW(key_, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&old_),
                       sizeof(old_));
    else
      ::RegDeleteValueW(key_, L"LogPixels");
    ::RegCloseKey(key_);
  }

 private:
  HKEY key_ = nullptr;
  DWORD old_ = 96;
  bool had_ = false;
};

TEST(ProcessTest, At150PercentEverythingScales) {
  DpiSetting dpi(144);
  Program program;
  ASSERT_TRUE(program.Started());
  HWND window = program.MainWindow();
  ASSERT_NE(window, nullptr);

  RECT client{};
  ::GetClientRect(window, &client);
  EXPECT_EQ(client.right, ::MulDiv(650, 144, 96));
  EXPECT_EQ(client.bottom, ::MulDiv(555, 144, 96));
  RECT frame{};
  ::GetWindowRect(window, &frame);
  EXPECT_EQ(frame.left, ::GetSystemMetrics(SM_CXSCREEN) / 2 - client.right / 2);

  struct Child {
    const wchar_t* cls;
    const wchar_t* text;
    RECT design;
  };
  for (const Child& c : {Child{L"Button", L"Wczytaj", {8, 523, 83, 548}},
                         Child{L"Button", L"Jako linię", {170, 522, 245, 547}}}) {
    HWND child = ::FindWindowExW(window, nullptr, c.cls, c.text);
    ASSERT_NE(child, nullptr);
    RECT r{};
    ::GetWindowRect(child, &r);
    ::MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, ::MulDiv(c.design.left, 144, 96));
    EXPECT_EQ(r.top, ::MulDiv(c.design.top, 144, 96));
    EXPECT_EQ(r.right - r.left, ::MulDiv(c.design.right - c.design.left, 144, 96));
  }
  HWND list = ::FindWindowExW(window, nullptr, L"ListBox", nullptr);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(::SendMessageW(list, LB_GETITEMHEIGHT, 0, 0), ::MulDiv(30, 144, 96));
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

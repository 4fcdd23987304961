/*
 * Starts load_watcher.exe on the form's windows and turns the report it writes into a WatchReport.
 * The two processes share two named events and one file, whose names go over on the command line.
 * The constructor starts the watcher, Finish signals the end and parses the file, and the
 * destructor cleans up whether or not Finish ran.
 */
#include "load_watch.h"

#include <cstdint>
#include <cstdio>

namespace test {

Watcher::Watcher(TForm1& form, const wchar_t* action, int actAfter) {
  const std::wstring unique =
      std::to_wstring(::GetCurrentProcessId()) + L"." + std::to_wstring(::GetTickCount64());
  doneName_ = L"SpisatorTest.LoadWatched." + unique;
  // Manual-reset, because two threads of the watcher wait on it and both must see it. Both events
  // exist before the process starts: the watcher only opens them, and exits with 3 if one is
  // missing.
  done_ = ::CreateEventW(nullptr, TRUE, FALSE, doneName_.c_str());
  answeringName_ = L"SpisatorTest.WindowAnswers." + unique;
  answering_ = ::CreateEventW(nullptr, TRUE, FALSE, answeringName_.c_str());
  wchar_t temp[MAX_PATH];
  ::GetTempPathW(MAX_PATH, temp);
  report_ = std::wstring(temp) + L"spisator-watch-" + unique + L".txt";
  // The watcher parses handles in base 16, so 0x1A2B4 is passed as "1a2b4".
  const auto hex = [](HWND window) {
    wchar_t text[32];
    std::swprintf(text, 32, L"%llx",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(window)));
    return std::wstring(text);
  };
  // The order must match the watcher's argv[1] to argv[9]; it refuses any other number of
  // arguments.
  const std::wstring line = L"\"" + BesideThisProgram(L"load_watcher.exe") + L"\" " +
                            hex(form.Handle()) + L" " + hex(form.Label1.Handle()) + L" " +
                            hex(form.ListBox1.Handle()) + L" " + action + L" " +
                            std::to_wstring(actAfter) + L" \"" + report_ + L"\" " + doneName_ +
                            L" " + answeringName_ + L" " + hex(reference_.Handle());
  process_.emplace(line);
}

Watcher::~Watcher() {
  ::SetEvent(done_);
  process_->ExitCode(10000);
  // The file is deleted after this because the watcher opens it without sharing, and a delete
  // during its write would fail.
  process_.reset();
  ::CloseHandle(done_);
  ::CloseHandle(answering_);
  ::DeleteFileW(report_.c_str());
}

WatchReport Watcher::Finish() {
  WatchReport report;
  // The defaults, such as hung at -1, tell "not measured" from a measured 0.
  if (!started()) return report;
  ::SetEvent(done_);
  const HANDLE watcher = process_->Handle();
  const ULONGLONG deadline = ::GetTickCount64() + 30000;
  // The watcher takes one more look after the done event, and its messages need this thread; a
  // plain wait would leave them unanswered.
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
    // Only the first space splits: "rows 128" gives key "rows" and value "128", while a label's
    // text keeps its own spaces.
    const std::size_t space = line.find(u' ');
    const std::u16string key = line.substr(0, space);
    const std::u16string value = space == std::u16string::npos ? u"" : line.substr(space + 1);
    // Run only for keys that hold a number, since stoll throws on a value such as a label's text.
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

}  // namespace test

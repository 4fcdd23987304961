/*
 * Talks to the share by looking up names in its control folder: TellShare ignores the outcome of
 * the lookup, AskShare reads the answer from the file size. For a stuck listing, the share's log
 * is joined with what Linux's /proc, reached through drive Z:, says of the waiting process and its
 * threads. A process or thread may end during this, so an unreadable /proc file becomes "gone" in
 * the report instead of an error.
 */
#include "share.h"

#include <windows.h>

#include <sstream>
#include <string>

namespace test {

namespace {

std::wstring ControlName(const std::wstring& name) { return L"N:\\control\\" + name; }

std::string FileText(const std::wstring& path) {
  const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::string text;
  char chunk[4096];
  DWORD read = 0;
  // Read until nothing comes, because files in /proc report a size of 0.
  while (::ReadFile(file, chunk, sizeof chunk, &read, nullptr) && read > 0)
    text.append(chunk, read);
  ::CloseHandle(file);
  return text;
}

// The first line of a Linux process's or thread's file (Wine's drive Z: is the host's root), or
// "gone" when it cannot be read.
std::string ProcLine(const std::wstring& path) {
  const std::string text = FileText(L"Z:\\proc\\" + path);
  if (text.empty()) return "gone";
  return text.substr(0, text.find('\n'));
}

}  // namespace

bool ShareMounted() {
  // This is the same lookup that TellShare(L"reset") makes, so asking also sends that action.
  return ::GetFileAttributesW(ControlName(L"reset").c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string ShareMissing(bool& skip) {
  // Stays false both when the share is there and when it should be but is not; the text tells
  // these two apart.
  skip = false;
  if (ShareMounted()) return {};
  // Wine's drive Z: is the host's root.
  if (::GetFileAttributesW(L"Z:\\dev\\fuse") == INVALID_FILE_ATTRIBUTES) {
    skip = true;
    return "THE SHARE'S TESTS DO NOT RUN: this machine has no /dev/fuse, so no share is mounted "
           "(scripts/fuse-share.sh)";
  }
  return "FUSE is here, but no share is mapped as N: (scripts/fuse-share.sh start did not run or "
         "failed)";
}

void TellShare(const std::wstring& action) { ::GetFileAttributesW(ControlName(action).c_str()); }

long long AskShare(const std::wstring& query) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExW(ControlName(query).c_str(), GetFileExInfoStandard, &data)) return -1;
  // The cast comes before the shift, which would be undefined on 32 bits. High 1 and low 5 give
  // 4294967301.
  return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

std::string ProcessWaitingInTheShare() {
  const long long process = AskShare(L"listing-process");
  // 0 and the -1 of an unanswered query both count as no process.
  return process > 0 ? ProcLine(std::to_wstring(process) + L"\\comm") : std::string();
}

std::string WhoWaitsInTheShare() {
  std::ostringstream said;
  said << "the share's log of the stuck folder:\n" << FileText(ControlName(L"log"));
  const long long process = AskShare(L"listing-process");
  if (process <= 0) {
    said << "no listing waits in the share now";
    return said.str();
  }
  const std::wstring id = std::to_wstring(process);
  said << "the listing that waits longest is process " << process << "'s ("
       << ProcLine(id + L"\\comm") << "), its threads (id, state, where they wait):";
  WIN32_FIND_DATAW found{};
  const HANDLE threads = ::FindFirstFileW((L"Z:\\proc\\" + id + L"\\task\\*").c_str(), &found);
  if (threads == INVALID_HANDLE_VALUE) {
    said << " none (the process is gone)";
    return said.str();
  }
  do {
    const std::wstring thread = found.cFileName;
    if (thread == L"." || thread == L"..") continue;
    const std::wstring task = id + L"\\task\\" + thread;
    // The state is the third field of stat, after the name in parentheses.
    const std::string stat = ProcLine(task + L"\\stat");
    // The name may itself hold spaces and parentheses, so the last ") " ends it: in "42 (a) b) S
    // 1" the state is S.
    const std::size_t name = stat.rfind(") ");
    // stoll turns the wide digits of the folder's name into a number that the narrow stream can
    // print.
    said << ' ' << std::stoll(thread) << ' '
         << (name == std::string::npos ? std::string("?") : stat.substr(name + 2, 1)) << ' '
         << ProcLine(task + L"\\wchan") << ';';
  } while (::FindNextFileW(threads, &found));
  ::FindClose(threads);
  return said.str();
}

}  // namespace test

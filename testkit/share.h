// The stand-in share that scripts/fuse-share.sh mounts with FUSE and maps as the network drive N:
// (testkit/fuse/share_fs.py): its folders, and its control, reached through the drive itself. The
// file system is asked by looking up a name in N:\control; a query answers with the size of the
// file it gives.
#pragma once

#include <string>

namespace test {

// Files whose lookups wait like a server's round trip, after a listing that answers at once.
inline constexpr wchar_t kSlowShareFolder[] = L"N:\\slow";
inline constexpr int kSlowShareFiles = 500;
// Files whose listing, once blocked, waits until it is released.
inline constexpr wchar_t kStuckShareFolder[] = L"N:\\stuck";
inline constexpr int kStuckShareFiles = 20;

// True when the share is mounted and mapped.
bool ShareMounted();
// Why the share's tests cannot run here, or empty when they can: no /dev/fuse on this machine (the
// tests skip), or a share that was not mounted although FUSE is there (the tests fail).
std::string ShareMissing(bool& skip);

// In a GoogleTest case: skips it, saying why, where the machine has no FUSE; fails it where the
// share should be there and is not.
#define SPISATOR_REQUIRE_SHARE()                          \
  do {                                                    \
    bool skip = false;                                    \
    const std::string missing = test::ShareMissing(skip); \
    if (skip) GTEST_SKIP() << missing;                    \
    if (!missing.empty()) FAIL() << missing;              \
  } while (false)

// Tells the share: "block", "release", "reset", "delay-<ms>" (share_fs.py says what each does).
void TellShare(const std::wstring& action);
// Asks the share: "listings-waiting", "lookups", "lookups-in-flight", "most-lookups-in-flight",
// "listing-process";
// -1 when it did not answer.
long long AskShare(const std::wstring& query);

// What the share saw of the stuck folder's listings (its /control/log), and which process's
// listing waits in it longest now with that process's threads and their states, as Linux tells
// them: for a test whose program did what a thread stuck in the share should not let it do.
std::string WhoWaitsInTheShare();
// The name Linux gives the process whose listing waits in the share longest ("spisator.exe"), or
// empty when none waits.
std::string ProcessWaitingInTheShare();

// Blocks the stuck folder's listing for the life of the object; releases whatever waits in it as
// it goes, so that no thread of the test is left inside the share (a process cannot end then).
class BlockedListing {
 public:
  BlockedListing() { TellShare(L"block"); }
  ~BlockedListing() { TellShare(L"release"); }
  BlockedListing(const BlockedListing&) = delete;
  BlockedListing& operator=(const BlockedListing&) = delete;
};

}  // namespace test

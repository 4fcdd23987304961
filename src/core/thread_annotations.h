// The capability annotations of clang's thread-safety analysis (-Wthread-safety): a member says
// which mutex guards it and a function which mutex it needs, and clang checks every access at
// compile time. Other compilers see nothing.
#pragma once

#if defined(__clang__)
#define SPISATOR_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define SPISATOR_THREAD_ANNOTATION(x)
#endif

#define SPISATOR_CAPABILITY(name) SPISATOR_THREAD_ANNOTATION(capability(name))
#define SPISATOR_SCOPED_CAPABILITY SPISATOR_THREAD_ANNOTATION(scoped_lockable)
#define SPISATOR_GUARDED_BY(mutex) SPISATOR_THREAD_ANNOTATION(guarded_by(mutex))
#define SPISATOR_REQUIRES(...) SPISATOR_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define SPISATOR_EXCLUDES(...) SPISATOR_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define SPISATOR_ACQUIRE(...) SPISATOR_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define SPISATOR_RELEASE(...) SPISATOR_THREAD_ANNOTATION(release_capability(__VA_ARGS__))

#pragma once
// A mutex the compiler can reason about. With clang and -Wthread-safety
// (the annotated build of scripts/test) every member marked GUARDED_BY is
// touched only with its lock held, every function marked REQUIRES is
// called with it, none marked EXCLUDES is called with it, and locks are
// taken in their declared order (ACQUIRED_BEFORE): a rule broken is a
// compile error there, not a comment. Other compilers see a plain mutex.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <shared_mutex>
#include <thread>

#if defined(__clang__)
#define OD_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define OD_THREAD_ANNOTATION(x)
#endif

#define CAPABILITY(x) OD_THREAD_ANNOTATION(capability(x))
#define SCOPED_CAPABILITY OD_THREAD_ANNOTATION(scoped_lockable)
#define GUARDED_BY(x) OD_THREAD_ANNOTATION(guarded_by(x))
#define PT_GUARDED_BY(x) OD_THREAD_ANNOTATION(pt_guarded_by(x))
#define ACQUIRED_BEFORE(...) OD_THREAD_ANNOTATION(acquired_before(__VA_ARGS__))
#define ACQUIRED_AFTER(...) OD_THREAD_ANNOTATION(acquired_after(__VA_ARGS__))
#define REQUIRES(...) OD_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define ACQUIRE(...) OD_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define ACQUIRE_SHARED(...) OD_THREAD_ANNOTATION(acquire_shared_capability(__VA_ARGS__))
#define REQUIRES_SHARED(...) OD_THREAD_ANNOTATION(requires_shared_capability(__VA_ARGS__))
#define RELEASE(...) OD_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define TRY_ACQUIRE(...) OD_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
#define EXCLUDES(...) OD_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define ASSERT_CAPABILITY(x) OD_THREAD_ANNOTATION(assert_capability(x))
#define NO_THREAD_SAFETY_ANALYSIS OD_THREAD_ANNOTATION(no_thread_safety_analysis)

namespace hub {

class CAPABILITY("mutex") Mutex {
 public:
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void lock() ACQUIRE() { mutex_.lock(); }
  void unlock() RELEASE() { mutex_.unlock(); }
  bool try_lock() TRY_ACQUIRE(true) { return mutex_.try_lock(); }
  // Tried again and again for up to `wait`: for a look (the status port's)
  // that must not hang behind a long statement, yet not miss a lock held
  // for a moment.
  bool tryLockWithin(std::chrono::milliseconds wait) TRY_ACQUIRE(true) {
    const auto until = std::chrono::steady_clock::now() + wait;
    while (!mutex_.try_lock()) {
      if (std::chrono::steady_clock::now() >= until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
  // For code the analysis cannot follow (a callback another class runs
  // inside a call made under this lock): says, and lets it check, that the
  // lock is held here.
  void assertHeld() const ASSERT_CAPABILITY(this) {}

 private:
  std::mutex mutex_;
};

// Holds a Mutex for its scope; also takes over one locked by try_lock().
class SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex& mutex) ACQUIRE(mutex) : mutex_(mutex) { mutex_.lock(); }
  MutexLock(Mutex& mutex, std::adopt_lock_t) REQUIRES(mutex) : mutex_(mutex) {}
  ~MutexLock() RELEASE() {
    if (held_) mutex_.unlock();
  }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

  // Let go for a while (work that must not hold it), then taken again.
  void unlock() RELEASE() {
    mutex_.unlock();
    held_ = false;
  }
  void lock() ACQUIRE() {
    mutex_.lock();
    held_ = true;
  }

 private:
  Mutex& mutex_;
  bool held_ = true;
};

// Many readers or one writer.
class CAPABILITY("shared mutex") SharedMutex {
 public:
  SharedMutex() = default;
  SharedMutex(const SharedMutex&) = delete;
  SharedMutex& operator=(const SharedMutex&) = delete;

  void lock() ACQUIRE() { mutex_.lock(); }
  void unlock() RELEASE() { mutex_.unlock(); }
  void lock_shared() ACQUIRE_SHARED() { mutex_.lock_shared(); }
  void unlock_shared() RELEASE() { mutex_.unlock_shared(); }

 private:
  std::shared_mutex mutex_;
};

// Holds a SharedMutex for its scope, to write.
class SCOPED_CAPABILITY WriterLock {
 public:
  explicit WriterLock(SharedMutex& mutex) ACQUIRE(mutex) : mutex_(mutex) { mutex_.lock(); }
  ~WriterLock() RELEASE() { mutex_.unlock(); }
  WriterLock(const WriterLock&) = delete;
  WriterLock& operator=(const WriterLock&) = delete;

 private:
  SharedMutex& mutex_;
};

// Holds a SharedMutex for its scope, to read beside other readers.
class SCOPED_CAPABILITY ReaderLock {
 public:
  explicit ReaderLock(SharedMutex& mutex) ACQUIRE_SHARED(mutex) : mutex_(mutex) { mutex_.lock_shared(); }
  ~ReaderLock() RELEASE() { mutex_.unlock_shared(); }
  ReaderLock(const ReaderLock&) = delete;
  ReaderLock& operator=(const ReaderLock&) = delete;

 private:
  SharedMutex& mutex_;
};

// Waits on a Mutex the caller holds (released while waiting).
using CondVar = std::condition_variable_any;

}  // namespace hub

// Job files, checked little-endian reads and writes, binary strings and tags.
#include "model/fileio.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "numcore/numcore.h"

namespace {

// Streams opened through OpenFile, with what their messages need.
struct OpenStream {
  FILE* fp;
  std::string name;    // full file name
  std::string suffix;  // job-file suffix, for a message on a suffix
  bool written;        // opened for writing or update
  // Measured once at opening, so that BytesLeft need not seek to the end and back for each count
  // it checks; with -1 it measures afresh, since a written file grows.
  int64_t size;        // file size of a stream opened for reading only; -1 otherwise
  std::string block;   // the last tag the reader expected, for a message on a damaged file
};

// The list lives inside the function and so exists from the first call on, whatever the order of
// static initialisation. Pointers into it, as FindStream gives them, hold only until the next
// entry is added or erased.
std::vector<OpenStream>& Streams() {
  static std::vector<OpenStream> streams;
  return streams;
}

// The job name of the last OpenFile, for a message about a job file no stream holds.
std::string& LastJob() {
  static std::string job;
  return job;
}

// The file a message names: the latest open stream of the suffix, else the job's file.
std::string FileNameOf(const char* suffix) {
  // Searched from the back, so that of two open streams with the same suffix the entry added last
  // names the file.
  const std::vector<OpenStream>& streams = Streams();
  for (auto it = streams.rbegin(); it != streams.rend(); ++it)
    if (it->suffix == suffix) return it->name;
  return LastJob() + suffix;
}

[[noreturn]] void InvalidFileNamed(const std::string& name) {
  const std::string msg = "Invalid binary file (" + name + ")";
  errexit(msg.c_str(), 0);
}

OpenStream* FindStream(FILE* fp) {
  for (OpenStream& s : Streams())
    if (s.fp == fp) return &s;
  return nullptr;
}

// A read that failed at byte `at` of a stream: the file, and where the reader stood.
[[noreturn]] void InvalidFileAt(FILE* fp, long at) {
  // Without a registered stream, an expected tag or a valid position there is no place to report,
  // and the message falls back to the file name alone.
  OpenStream* s = FindStream(fp);
  if (s == nullptr || s->block.empty() || at < 0) InvalidBinaryFile(fp);
  const std::string msg = "Invalid binary file (" + s->name + ")\nThe file ends early or does not follow the layout at byte " +
                          std::to_string(at) + ", reading " + s->block + ".";
  errexit(msg.c_str(), 0);
}

// Called before the tag is read, so that a failure in the tag itself or in the data after it names
// this block. A stream not opened through OpenFile is passed over.
void SetExpectedBlock(FILE* fp, const char* tag) {
  if (OpenStream* s = FindStream(fp); s != nullptr) s->block = tag;
}

// A write, flush or seek of an output stream that failed with the system's error err:
// the file and the system's reason ("No space left on device", "File too large").
[[noreturn]] void WriteFailed(FILE* fp, int err) {
  // The error number comes in as an argument because calls made between the failure and this
  // message may change errno.
  OpenStream* s = FindStream(fp);
  std::string msg = "Unable to write to the following output file:\n";
  msg += s != nullptr ? s->name : std::string("(unnamed stream)");
  msg += std::string("\n(") + (err != 0 ? std::strerror(err) : "the system gave no reason") + ")";
  errexit(msg.c_str(), 0);
}

// Measures by seeking to the end and back. A stream that cannot be measured gives -1, but a failed
// return to the old position stops the run, since the next read would start at the wrong byte.
int64_t FileSize(FILE* fp) {
  long pos = std::ftell(fp);
  if (pos < 0 || std::fseek(fp, 0, SEEK_END) != 0) return -1;
  long end = std::ftell(fp);
  if (std::fseek(fp, pos, SEEK_SET) != 0) InvalidBinaryFile(fp);
  return end < 0 ? -1 : static_cast<int64_t>(end);
}

void ReadBytes(FILE* fp, unsigned char* buf, size_t n) {
  // Taken before the read, so that the message gives the first byte of the item that failed and
  // not the place where the data ran out.
  const long at = std::ftell(fp);
  if (n > 0 && std::fread(buf, 1, n, fp) != n) InvalidFileAt(fp, at);
}

void WriteBytes(FILE* fp, const unsigned char* buf, size_t n) {
  // Cleared first, so that an error left by some earlier call is not reported as the reason; if it
  // is still 0 afterwards, the message says that no reason was given.
  errno = 0;
  if (n > 0 && std::fwrite(buf, 1, n, fp) != n) WriteFailed(fp, errno);
}

int32_t DecodeInt32(const unsigned char* b) {
  // Built by shifts, the value does not depend on the byte order of the machine: 01 02 00 00 gives
  // 1 + 2 * 256 = 513. Each byte is widened to unsigned first, as a top byte of 128 or more
  // shifted by 24 would not fit an int.
  uint32_t u = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
               (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
  return static_cast<int32_t>(u);
}

double DecodeDouble(const unsigned char* b) {
  uint64_t u = 0;
  // Runs from the most significant byte b[7] down to b[0]; the bit pattern is then taken over
  // unchanged as the double.
  for (int k = 7; k >= 0; k--) u = (u << 8) | b[k];
  return std::bit_cast<double>(u);
}

void EncodeInt32(unsigned char* b, int32_t value) {
  // The unsigned copy gives the two's complement bytes of a negative value: -2 is written as FE FF
  // FF FF.
  uint32_t u = static_cast<uint32_t>(value);
  for (int k = 0; k < 4; k++) b[k] = static_cast<unsigned char>(u >> (8 * k));
}

void EncodeDouble(unsigned char* b, double value) {
  uint64_t u = std::bit_cast<uint64_t>(value);
  for (int k = 0; k < 8; k++) b[k] = static_cast<unsigned char>(u >> (8 * k));
}

// Reads a binary string; a length outside 0..max - 1 or a short read is a damaged file.
int ReadStringImpl(char* buf, int max, FILE* fp) {
  unsigned char b[4];
  ReadBytes(fp, b, 4);
  // Held in 64 bits so that n + 1 cannot overflow for the largest length a damaged file may
  // contain. The length leaves out the closing zero byte, which the file stores too: with max 8,
  // length 7 is the longest accepted and 8 bytes follow.
  int64_t n = DecodeInt32(b);
  if (n < 0 || n + 1 > max) InvalidBinaryFile(fp);
  ReadBytes(fp, reinterpret_cast<unsigned char*>(buf), static_cast<size_t>(n + 1));
  // Ends the string even when the stored closing byte is not zero.
  buf[n] = '\0';
  return static_cast<int>(n);
}

}  // namespace

void CheckJobNameLength(const char* job, const char* suffix) {
  // The limit is one less than the buffer size because the closing zero byte needs a place as
  // well.
  if (std::strlen(job) + std::strlen(suffix) > static_cast<size_t>(kBinStringMax - 1))
    errexit("The job name is too long:\nfile names cannot exceed 511 characters.", 0);
}

namespace {

// The lock file of this run, removed at exit while still locked: a run that opens the
// name meanwhile finds it gone and locks a new file.
struct HeldJobLock {
  int fd = -1;
  std::string name;
};

HeldJobLock& JobLock() {
  static HeldJobLock lock;
  return lock;
}

// The directory part of a job name ("." for a bare name).
std::string JobDirectory(const char* job) {
  // "runs/beam" gives "runs", while "beam" has an empty parent path and gives ".".
  const std::string dir = std::filesystem::path(job).parent_path().string();
  return dir.empty() ? std::string(".") : dir;
}

[[noreturn]] void DirectoryNotWritable(const char* job) {
  const std::string msg = "The directory of job " + std::string(job) + " is not writable:\n" + JobDirectory(job) +
                          "\nThe run writes its result files there; run it where it may write.";
  errexit(msg.c_str(), 0);
}

// The process number a lock file holds (0 when unreadable).
long LockHolder(int fd) {
  // Zero-filled and read one byte short, so that the number is terminated for strtol. A holder
  // that has locked the file but not yet written its number gives 0, and the message then leaves
  // the process out.
  char buf[32] = {};
  const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
  return n > 0 ? std::strtol(buf, nullptr, 10) : 0;
}

}  // namespace

void ReleaseJobLock() {
  HeldJobLock& lock = JobLock();
  // A second call, or a call without a lock, does nothing. The name is removed before the
  // descriptor is closed: closing gives up the lock, and another run could then lock the file
  // under that name just before it was removed.
  if (lock.fd < 0) return;
  ::unlink(lock.name.c_str());
  ::close(lock.fd);
  lock.fd = -1;
}

// Takes an exclusive lock on a file beside the job's files and keeps the descriptor open for the
// rest of the run. It returns with the lock held, returns without one where the directory or name
// is left for a later opening to report or locking fails for another reason, and stops when
// another run holds the lock.
void LockJob(const char* job) {
  CheckJobNameLength(job, kJobLockSuffix);
  const std::string dir = JobDirectory(job);
  struct stat st;
  // A directory that does not exist holds no data file: its opening names the file.
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
  // Creating files in a directory needs search permission as well as write permission.
  if (::access(dir.c_str(), W_OK | X_OK) != 0) DirectoryNotWritable(job);
  const std::string name = std::string(job) + kJobLockSuffix;
  for (;;) {
    // An existing file is no obstacle: the lock, not the presence of the file, marks a running
    // job, and the system drops it when the process ends, so a file left by a killed run can be
    // locked again. O_CLOEXEC keeps the descriptor from programs started by exec, which would
    // otherwise hold the lock on.
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
      if (errno == EACCES || errno == EPERM || errno == EROFS || errno == ENOSPC || errno == EDQUOT)
        DirectoryNotWritable(job);
      return;  // a name the system refuses (too long ...): the data file's opening names it
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      // Saved at once, because reading the holder and closing the descriptor can change errno.
      const int err = errno;
      const long holder = LockHolder(fd);
      ::close(fd);
      // EWOULDBLOCK alone means that someone else holds the lock. Other errors, as from a file
      // system without flock, only warn, and the run goes on unlocked.
      if (err != EWOULDBLOCK) {
        const std::string msg = "The lock file of job " + std::string(job) + " cannot be locked:\n" + name +
                                "\nMake sure that no other run of the job works in this directory.";
        warnmsg(msg.c_str(), 0);
        return;
      }
      std::string msg = "Another run of job " + std::string(job) + " is at work in this directory";
      if (holder > 0) msg += " (process " + std::to_string(holder) + ")";
      msg += ":\nit holds " + name + ". Wait until it ends, or stop it, and run the job again.";
      errexit(msg.c_str(), 0);
    }
    // The file locked must still be the one of that name: a run ending meanwhile removes
    // its file after this open, and the next run creates a new one.
    struct stat held, named;
    // Device and inode together identify a file. If the name is gone or leads to another inode,
    // this lock protects nothing a later run would see, so the descriptor is closed and the loop
    // opens the name again.
    if (::fstat(fd, &held) == 0 && ::stat(name.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino) {
      const std::string pid = std::to_string(static_cast<long>(::getpid())) + "\n";
      // Emptied first, so that a longer number left by an earlier run leaves no bytes behind the
      // new one. The number only serves the message of a competing run.
      if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size()))
        DirectoryNotWritable(job);
      // The held lock is built before the exit handler is registered, so that it is
      // destroyed after the handler has removed its file.
      HeldJobLock& lock = JobLock();
      static bool registered = false;
      // Registered once however often a lock is taken; the handler acts on whatever lock is held
      // at exit.
      if (!registered) std::atexit(ReleaseJobLock);
      registered = true;
      lock = HeldJobLock{fd, name};
      return;
    }
    ::close(fd);
  }
}

// The mode selects the messages and whether the stream counts as written, which decides later if
// CloseFile reports failures. Modes outside the lists here, such as "w+", are an internal error. A
// file that cannot be opened stops the run, so callers need not test *fp.
void OpenFile(FILE** fp, const char* job, const char* suffix, const char* mode, char echo) {
  const char* echoFormat;
  const char* failFormat;
  bool written;
  if (std::strcmp(mode, "r") == 0 || std::strcmp(mode, "rb") == 0) {
    echoFormat = "Reading file: %s\n";
    failFormat = "The following input file could not be opened:\n%s";
    written = false;
  } else if (std::strcmp(mode, "w") == 0 || std::strcmp(mode, "wb") == 0 ||
             std::strcmp(mode, "a") == 0 || std::strcmp(mode, "ab") == 0) {
    echoFormat = "Writing file: %s\n";
    failFormat = "Unable to write to the following output file:\n%s";
    written = true;
  } else if (std::strcmp(mode, "r+") == 0 || std::strcmp(mode, "r+b") == 0) {
    echoFormat = "Reading/writing file: %s\n";
    failFormat = "The following input file could not be opened:\n%s";
    written = true;
  } else {
    InternalError(__FILE__, __LINE__);
  }
  CheckJobNameLength(job, suffix);
  // An empty job name keeps the previous one for later messages.
  if (job[0] != '\0') LastJob() = job;
  std::string name = std::string(job) + suffix;
  *fp = std::fopen(name.c_str(), mode);
  if (*fp == nullptr) {
    // The two characters of "%s" in the format are counted although they are replaced, so the
    // buffer is large enough for the text and its closing zero.
    std::vector<char> msg(std::strlen(failFormat) + name.size() + 1);
    std::snprintf(msg.data(), msg.size(), failFormat, name.c_str());
    errexit(msg.data(), 0);
  }
  // The C library may hand out the address of a stream that was closed without CloseFile. The
  // stale entry is then overwritten, since a second entry for the same pointer would never be
  // found behind the first.
  OpenStream* old = FindStream(*fp);
  OpenStream entry{*fp, name, suffix, written, written ? -1 : FileSize(*fp), ""};
  if (old != nullptr)
    *old = entry;
  else
    Streams().push_back(entry);
  if (echo == 'Y') {
    std::printf("\n");
    std::printf(echoFormat, name.c_str());
  }
}

void CloseFile(FILE* fp) {
  OpenStream* s = FindStream(fp);
  // A stream that is not in the list counts as written, so that its failures are reported too.
  bool written = s == nullptr || s->written;
  // The flush first: what it could not write out gives the system's reason.
  errno = 0;
  const bool flushed = !written || std::fflush(fp) == 0;
  const int err = errno;
  // The error flag is tested besides the flush, because a write that failed earlier can leave the
  // flag set while the flush itself succeeds.
  if (written && (!flushed || std::ferror(fp) != 0)) WriteFailed(fp, err);
  // Copied now, since erasing the entry below leaves s invalid and the message after fclose still
  // needs the name.
  std::string name = s != nullptr ? s->name : std::string("(unnamed stream)");
  std::vector<OpenStream>& streams = Streams();
  for (size_t i = 0; i < streams.size(); i++)
    if (streams[i].fp == fp) {
      streams.erase(streams.begin() + static_cast<long>(i));
      break;
    }
  errno = 0;
  // fclose can itself be the first to report a failed write. For a stream opened only for reading
  // its failure loses no data and is ignored.
  if (std::fclose(fp) != 0 && written) {
    std::string msg = "Unable to write to the following output file:\n" + name + "\n(" +
                      (errno != 0 ? std::strerror(errno) : "the system gave no reason") + ")";
    errexit(msg.c_str(), 0);
  }
}

// Makes the current position the end of the file, for a file rewritten in place with less data: if
// 100 bytes were there and writing stops at byte 60, the last 40 are cut off. The position is
// taken before closing and the cut made by name afterwards, when all buffered bytes are out.
void CloseFileTruncated(FILE* fp) {
  const int64_t end = TellFile(fp);
  OpenStream* s = FindStream(fp);
  const std::string name = s != nullptr ? s->name : std::string();
  CloseFile(fp);
  std::error_code ec;
  std::filesystem::resize_file(name, static_cast<std::uintmax_t>(end), ec);
  if (ec) {
    std::string msg = "Unable to write to the following output file:\n" + name + "\n(" + ec.message() + ")";
    errexit(msg.c_str(), 0);
  }
}

void FlushFile(FILE* fp) {
  errno = 0;
  const bool flushed = std::fflush(fp) == 0;
  const int err = errno;
  // As in CloseFile, the flag also brings up an earlier failed write that this flush does not
  // repeat.
  if (!flushed || std::ferror(fp) != 0) WriteFailed(fp, err);
}

void StopOnFailedWrite(FILE* fp, int err) { WriteFailed(fp, err); }

void InvalidBinaryFile(const char* suffix) { InvalidFileNamed(FileNameOf(suffix)); }

void InvalidBinaryFile(FILE* fp) {
  OpenStream* s = FindStream(fp);
  InvalidFileNamed(s != nullptr ? s->name : std::string("unnamed file"));
}

namespace {

// The stream's own file when it is known, else the job's file of the suffix.
[[noreturn]] void InvalidFileOf(FILE* fp, const char* suffix) {
  if (FindStream(fp) != nullptr) InvalidBinaryFile(fp);
  InvalidBinaryFile(suffix);
}

}  // namespace

int64_t BytesLeft(FILE* fp) {
  OpenStream* s = FindStream(fp);
  int64_t size = s != nullptr && s->size >= 0 ? s->size : FileSize(fp);
  long pos = std::ftell(fp);
  // A stream that cannot be measured counts as unlimited, so that count checks pass and a short
  // file is found by the read itself.
  if (size < 0 || pos < 0) return INT64_MAX;
  return size - pos;
}

int32_t ReadInt32(FILE* fp) {
  unsigned char b[4];
  ReadBytes(fp, b, 4);
  return DecodeInt32(b);
}

double ReadDouble(FILE* fp) {
  unsigned char b[8];
  ReadBytes(fp, b, 8);
  return DecodeDouble(b);
}

int64_t ReadInt64(FILE* fp) {
  unsigned char b[8];
  ReadBytes(fp, b, 8);
  uint64_t v = 0;
  for (int k = 7; k >= 0; k--) v = (v << 8) | b[k];
  return static_cast<int64_t>(v);
}

char ReadByte(FILE* fp) {
  unsigned char b;
  ReadBytes(fp, &b, 1);
  return static_cast<char>(b);
}

// Arrays count from 1: v[1..n] is filled and v[0] left alone, so v needs n + 1 places. One read
// fetches the whole block, and n of 0 or less reads nothing.
void ReadInt32s(FILE* fp, int32_t* v, int n) {
  if (n <= 0) return;
  std::vector<unsigned char> buf(static_cast<size_t>(n) * 4);
  ReadBytes(fp, buf.data(), buf.size());
  for (int i = 1; i <= n; i++) v[i] = DecodeInt32(&buf[static_cast<size_t>(i - 1) * 4]);
}

void ReadDoubles(FILE* fp, double* v, int n) {
  if (n <= 0) return;
  std::vector<unsigned char> buf(static_cast<size_t>(n) * 8);
  ReadBytes(fp, buf.data(), buf.size());
  for (int i = 1; i <= n; i++) v[i] = DecodeDouble(&buf[static_cast<size_t>(i - 1) * 8]);
}

void CheckCount(FILE* fp, int64_t count, int64_t minBytesPerItem) {
  // Stops a damaged count before the caller allocates or loops by it. Dividing the bytes left
  // avoids an overflow of count times size: with 100 bytes left and 8 per item, 12 passes and 13
  // stops. The position less 4 is that of the count, which must therefore be the int32 just read.
  // With minBytesPerItem 0 only the sign is checked.
  if (count < 0 || (minBytesPerItem > 0 && count > BytesLeft(fp) / minBytesPerItem)) InvalidFileAt(fp, std::ftell(fp) - 4);
}

int32_t ReadCount(FILE* fp, int64_t minBytesPerItem) {
  int32_t n = ReadInt32(fp);
  CheckCount(fp, n, minBytesPerItem);
  return n;
}

int ReadString(char* buf, int max, FILE* fp) { return ReadStringImpl(buf, max, fp); }

// Reads the length, the characters and the closing zero, and stops unless all three match the
// expected tag. It calls fread directly, not ReadBytes, so that every failure is reported at the
// first byte of the tag, or by the suffix when the stream is not in the list.
void ReadTag(const char* expected, FILE* fp, const char* suffix) {
  char buf[kBinStringMax];
  unsigned char b[4];
  SetExpectedBlock(fp, expected);
  const long at = std::ftell(fp);
  const auto fail = [&]() {
    if (FindStream(fp) != nullptr) InvalidFileAt(fp, at);
    InvalidBinaryFile(suffix);
  };
  if (std::fread(b, 1, 4, fp) != 4) fail();
  int64_t n = DecodeInt32(b);
  // Must come before the next read, which would otherwise write beyond buf.
  if (n < 0 || n + 1 > kBinStringMax) fail();
  if (std::fread(buf, 1, static_cast<size_t>(n + 1), fp) != static_cast<size_t>(n + 1)) fail();
  size_t len = std::strlen(expected);
  if (static_cast<size_t>(n) != len || std::memcmp(buf, expected, len) != 0 || buf[n] != '\0') fail();
}

void ReadBlockHeader(FILE* fp, const char* tag, const char* suffix) {
  unsigned char b[4];
  SetExpectedBlock(fp, tag);
  // The four bytes ahead of the tag are skipped without a look at their value; only the tag
  // decides whether the block is the right one.
  if (std::fread(b, 1, 4, fp) != 4) InvalidFileOf(fp, suffix);
  ReadTag(tag, fp, suffix);
}

void WriteInt32(FILE* fp, int32_t value) {
  unsigned char b[4];
  EncodeInt32(b, value);
  WriteBytes(fp, b, 4);
}

void WriteDouble(FILE* fp, double value) {
  unsigned char b[8];
  EncodeDouble(b, value);
  WriteBytes(fp, b, 8);
}

void WriteInt64(FILE* fp, int64_t value) {
  unsigned char b[8];
  const uint64_t v = static_cast<uint64_t>(value);
  for (int k = 0; k < 8; k++) b[k] = static_cast<unsigned char>(v >> (8 * k));
  WriteBytes(fp, b, 8);
}

int64_t TellFile(FILE* fp) {
  const long p = std::ftell(fp);
  if (p < 0) InvalidBinaryFile(fp);
  return p;
}

void SeekFile(FILE* fp, int64_t position) {
  errno = 0;
  // The bound matters where long has 32 bits and the cast would cut the position. A position out
  // of range leaves errno at 0 and so ends in the message for an invalid file.
  if (position < 0 || position > LONG_MAX || std::fseek(fp, static_cast<long>(position), SEEK_SET) != 0) {
    // A seek writes out what an output stream holds: its failure is a failed write.
    const OpenStream* s = FindStream(fp);
    if (s != nullptr && s->written && errno != 0) WriteFailed(fp, errno);
    InvalidBinaryFile(fp);
  }
}

void WriteByte(FILE* fp, char value) {
  unsigned char b = static_cast<unsigned char>(value);
  WriteBytes(fp, &b, 1);
}

void WriteInt32s(FILE* fp, const int32_t* v, int n) {
  if (n <= 0) return;
  std::vector<unsigned char> buf(static_cast<size_t>(n) * 4);
  for (int i = 1; i <= n; i++) EncodeInt32(&buf[static_cast<size_t>(i - 1) * 4], v[i]);
  WriteBytes(fp, buf.data(), buf.size());
}

void WriteDoubles(FILE* fp, const double* v, int n) {
  if (n <= 0) return;
  std::vector<unsigned char> buf(static_cast<size_t>(n) * 8);
  for (int i = 1; i <= n; i++) EncodeDouble(&buf[static_cast<size_t>(i - 1) * 8], v[i]);
  WriteBytes(fp, buf.data(), buf.size());
}

void WriteInt32DoublePairs(FILE* fp, const int* a, const double* v, int n) {
  if (n <= 0) return;
  // Twelve bytes per pair without padding, which a struct written as a whole could contain: pair 3
  // has its integer at bytes 24 to 27 and its double at 28 to 35.
  std::vector<unsigned char> buf(static_cast<size_t>(n) * 12);
  for (int k = 1; k <= n; k++) {
    EncodeInt32(&buf[static_cast<size_t>(k - 1) * 12], a[k]);
    EncodeDouble(&buf[static_cast<size_t>(k - 1) * 12 + 4], v[k]);
  }
  WriteBytes(fp, buf.data(), buf.size());
}

// The counterpart of ReadString: "AB" becomes the length 2 in four bytes, then 'A', 'B' and a zero
// byte, 7 bytes in all. A string that would not fit a reader's buffer of max bytes is an internal
// error and not cut short.
void WriteString(const char* s, int max, FILE* fp) {
  size_t n = std::strlen(s);
  if (n + 1 > static_cast<size_t>(max)) InternalError(__FILE__, __LINE__);
  WriteInt32(fp, static_cast<int32_t>(n));
  WriteBytes(fp, reinterpret_cast<const unsigned char*>(s), n + 1);
}

void WriteTag(const char* tag, FILE* fp) { WriteString(tag, kBinStringMax, fp); }

// Returns the index in table[first..last], both ends included, or -1 after listing the valid
// words, which leaves the stop to the caller. The first offset characters of each entry are
// skipped in comparing and listing, so no entry may be shorter than that.
int SearchKeyword(const char* word, const char* const* table, int first, int last, int offset) {
  for (int k = first; k <= last; k++)
    if (std::strcmp(word, table[k] + offset) == 0) return k;
  // Brings out the pending normal output first, so that the list on stderr appears after it.
  std::fflush(stdout);
  std::fprintf(stderr, "\n");
  std::fprintf(stderr, "List of valid keywords:\n");
  for (int k = first; k <= last; k++) std::fprintf(stderr, "   %s\n", table[k] + offset);
  std::fprintf(stderr, "\n");
  std::fprintf(stderr, "Specified keyword: %s\n", word);
  return -1;
}

// The table-driven CRC-32, low bit first. Start with crc 0; as the value is inverted on entry and
// again on return, the result for one piece can be passed in with the next and gives the same sum
// as a single call over both.
uint32_t Crc32(uint32_t crc, const void* data, size_t n) {
  static const auto table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; i++) {
      uint32_t c = i;
      for (int k = 0; k < 8; k++) c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  const unsigned char* b = static_cast<const unsigned char*>(data);
  crc = ~crc;
  for (size_t i = 0; i < n; i++) crc = table[(crc ^ b[i]) & 0xffu] ^ (crc >> 8);
  return ~crc;
}

bool FileRangeCrc32(FILE* fp, int64_t from, int64_t to, uint32_t* crc) {
  *crc = 0;
  // The range runs from from up to but not including to, so an empty one is valid and gives 0. On
  // success the stream is left at to, and callers that read on must seek themselves.
  if (from < 0 || to < from || to > LONG_MAX) return false;
  if (std::fseek(fp, static_cast<long>(from), SEEK_SET) != 0) return false;
  // A buffer of the range, up to 64 kB: the blocks and records checked are mostly small.
  std::vector<unsigned char> buf(static_cast<size_t>(std::min<int64_t>(to - from, int64_t{1} << 16)));
  for (int64_t left = to - from; left > 0;) {
    const size_t n = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(buf.size())));
    if (std::fread(buf.data(), 1, n, fp) != n) return false;
    *crc = Crc32(*crc, buf.data(), n);
    left -= static_cast<int64_t>(n);
  }
  return true;
}

namespace {

DataFileStamp& RunStamp() {
  // A size of -1 means that no stamp has been set yet, which an empty data file with its size 0
  // could not be confused with.
  static DataFileStamp stamp{0, -1};
  return stamp;
}

}  // namespace

DataFileStamp StampOfFile(FILE* fp) {
  DataFileStamp stamp{0, FileSize(fp)};
  if (stamp.bytes < 0 || !FileRangeCrc32(fp, 0, stamp.bytes, &stamp.crc)) InvalidBinaryFile(fp);
  // Summing has read the file to its end; the stream goes back to byte 0, not to where the caller
  // had it.
  SeekFile(fp, 0);
  return stamp;
}

void SetRunDataFileStamp(const DataFileStamp& stamp) { RunStamp() = stamp; }

void WriteDataFileStamp(FILE* fp) {
  const DataFileStamp& stamp = RunStamp();
  // SetRunDataFileStamp must have been called before any result file is stamped.
  if (stamp.bytes < 0) InternalError(__FILE__, __LINE__);
  WriteTag(kDataFileStampTag, fp);
  // The cast keeps all 32 bits, so a sum above the int32 range is stored as a negative number,
  // while DataFileStampText prints it unsigned.
  WriteInt32(fp, static_cast<int32_t>(stamp.crc));
  WriteInt64(fp, stamp.bytes);
}

std::string DataFileStampText() {
  const DataFileStamp& stamp = RunStamp();
  if (stamp.bytes < 0) InternalError(__FILE__, __LINE__);
  return "CRC-32 " + std::to_string(stamp.crc) + " of " + std::to_string(stamp.bytes) + " bytes";
}

bool StampEndsFileAt(FILE* fp, int64_t at) {
  const int64_t size = FileSize(fp);
  const size_t n = std::strlen(kDataFileStampTag);
  // The stamp must fill the rest of the file exactly. WriteDataFileStamp writes 4 bytes of length,
  // the n of the tag, a zero, 4 of checksum and 8 of size, that is n + 17.
  if (size - at != kDataFileStampBytes || at < 0 || at > LONG_MAX || std::fseek(fp, static_cast<long>(at), SEEK_SET) != 0)
    return false;
  unsigned char b[kDataFileStampBytes];
  if (std::fread(b, 1, sizeof b, fp) != sizeof b) return false;
  // Only the tag with its length and closing zero is compared; the stored checksum and size are
  // not checked against the run's data file.
  return DecodeInt32(b) == static_cast<int32_t>(n) && std::memcmp(b + 4, kDataFileStampTag, n) == 0 && b[4 + n] == 0;
}

#include "text_loading/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

#include "encoding/windows1252.h"
#include "memory/big_buffer.h"
#include "pacing/rest.h"
#include "pacing/threads.h"
#include "text_editing/line_breaks.h"

namespace text_loading {
namespace {

constexpr int kFileNotFound = 2;
constexpr int kInvalidFilename = 3;
constexpr int kTooManyOpenFiles = 4;
constexpr int kAccessDenied = 5;
constexpr int kNotReady = 21;
constexpr int kReadFault = 30;
constexpr int kSharingViolation = 32;
constexpr int kOtherError = 1117;

// The passes over a whole file go a step of pacing::kStepBytes at a time:
// after each they rest (pacing::RestIfDue), as a file of a gigabyte keeps a
// core busy for a second, and check (Watch). A long text is checked and
// converted from UTF-8, searched for Ctrl+Z, and its lines counted, indexed
// and moved, in two halves at once (pacing::InTwoHalves).
using pacing::BothAtOnce;
using pacing::kStepBytes;

// ---- Watching a load ------------------------------------------------------

std::function<void(LoadStage)>& CheckHook() {
  static std::function<void(LoadStage)> hook;
  return hook;
}

// The passes of a load, each with its stage and its part of the progress
// bar, in parts of kLoadSteps: about what each takes of the whole on a text
// that goes through all of them (UTF-8 with LF line ends). A pass that a
// text does not need is skipped, and the bar leaps over its part.
enum class Pass {
  kOpen,
  kMakeRoom,
  kRead,
  kCheckUtf8,
  kConvert,
  kFindCtrlZ,
  kCountLines,
  kDropCarriageReturns,
  kMoveLines,
  kIndex
};
struct PassPart {
  LoadStage stage;
  std::size_t from, to;
};
constexpr PassPart kPassParts[] = {
    {LoadStage::kOpening, 0, 0},          {LoadStage::kReading, 0, 100},
    {LoadStage::kReading, 100, 450},      {LoadStage::kConverting, 450, 520},
    {LoadStage::kConverting, 520, 680},   {LoadStage::kEndOfText, 680, 710},
    {LoadStage::kCuttingLines, 710, 770}, {LoadStage::kCuttingLines, 770, 790},
    {LoadStage::kCuttingLines, 790, 940}, {LoadStage::kIndexing, 940, 1000},
};

// A load's checks: how far it is, told through the control's `done`, and
// whether it is to stop. A pass begins on the loading thread; its steps may
// come from two threads at once.
class Watch {
 public:
  explicit Watch(LoadControl control) : control_(std::move(control)) {}

  // Pass `pass` over `bytes` bytes begins; that is a check too.
  void Begin(Pass pass, std::size_t bytes) {
    part_ = kPassParts[static_cast<int>(pass)];
    bytes_ = bytes;
    passed_.store(0, std::memory_order_relaxed);
    Check(0);
  }
  // `bytes` more of the pass are done. Answers whether the load goes on.
  bool Step(std::size_t bytes) {
    const std::size_t passed = passed_.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    if (control_.done != nullptr) {
      const std::size_t span = part_.to - part_.from;
      Show(part_.from + (bytes_ == 0 ? 0 : span * std::min(passed, bytes_) / bytes_));
    }
    if (const auto& hook = CheckHook()) hook(part_.stage);
    return !control_.stop.stop_requested();
  }
  // Step, throwing ELoadStopped when the load is to stop.
  void Check(std::size_t bytes) {
    if (!Step(bytes)) throw ELoadStopped();
  }
  // After a pass that ran in halves, each of which stops early when asked.
  void ThrowIfStopped() const {
    if (control_.stop.stop_requested()) throw ELoadStopped();
  }
  // For LineIndex::Build.
  auto Steps() {
    return [this](std::size_t bytes) { return Step(bytes); };
  }

 private:
  // Never back: two halves may tell their steps out of order.
  void Show(std::size_t done) {
    std::size_t shown = control_.done->load(std::memory_order_relaxed);
    while (shown < done &&
           !control_.done->compare_exchange_weak(shown, done, std::memory_order_relaxed)) {
    }
  }

  const LoadControl control_;
  PassPart part_ = kPassParts[0];
  std::size_t bytes_ = 0;
  std::atomic<std::size_t> passed_{0};
};

// ---- Opening and reading --------------------------------------------------

int CodeForErrno(int error) {
  switch (error) {
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kInvalidFilename;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
      return kAccessDenied;
    case ETXTBSY:
      return kSharingViolation;
    case EIO:
      return kReadFault;
    case ENXIO:
    case ENODEV:
      return kNotReady;
    default:
      return kOtherError;
  }
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.empty() ? "." : path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The code for a failed open(): a missing file in a folder that exists is
// "not found", a missing folder makes the name invalid, and a socket (which
// open() answers with ENXIO) is refused like any other non-file.
int CodeForOpenError(int error, const std::string& path) {
  struct stat st;
  if (error == ENOENT && !IsDirectory(FolderOf(path))) return kInvalidFilename;
  if (error == ENXIO && ::stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
    return kAccessDenied;
  return CodeForErrno(error);
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() { ::close(fd_); }  // also drops the lock
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

 private:
  int fd_;
};

// Makes data[0, size) present a block at a time (memory::Populate), checking
// between blocks: for a large file on a virtual machine whose host has not
// yet backed the memory, this is a long wait of its own. Blocks end at
// addresses that are multiples of their size, so that none of the huge
// pages they hold is cut.
void MakeRoom(char* data, std::size_t size, Watch& watch) {
  constexpr std::uintptr_t kBlock = std::uintptr_t{64} << 20;
  watch.Begin(Pass::kMakeRoom, size);
  for (std::size_t at = 0; at < size;) {
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(data + at);
    const std::size_t end =
        std::min<std::size_t>(size, at + ((address + kBlock) & ~(kBlock - 1)) - address);
    memory::Populate(data + at, end - at);
    watch.Check(end - at);
    at = end;
  }
}

std::string ReadAll(const std::string& path, std::size_t max_size, Watch& watch) {
  watch.Begin(Pass::kOpen, 0);
  // Non-blocking, so that opening a FIFO cannot wait for a writer; nothing but
  // regular files is read, so the flag changes nothing else.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) throw EInOutError(CodeForOpenError(errno, path));
  const FileDescriptor file(fd);

  struct stat st;
  if (::fstat(fd, &st) != 0) throw EInOutError(CodeForErrno(errno));
  if (!S_ISREG(st.st_mode)) throw EInOutError(kAccessDenied);
  if (static_cast<std::size_t>(st.st_size) > max_size) throw EOutOfMemory();

  struct flock lock {};
  lock.l_type = F_RDLCK;
  lock.l_whence = SEEK_SET;  // l_start = l_len = 0: the whole file
  if (::fcntl(fd, F_SETLK, &lock) != 0 && (errno == EACCES || errno == EAGAIN)) {
    throw EInOutError(kSharingViolation);
  }
  // Other lock failures (a file system without locks) do not stop the read.
  watch.Check(0);  // opening a file on a slow disk may take long

  // Read to the end, not to the size seen at opening: the file may grow, and
  // some files (under /proc) report no size at all. The bytes are read
  // straight into the string that becomes the text, with room for the CRs
  // that lines ending in a lone LF will need (one every eight bytes); room
  // never filled is never touched and costs nothing. The pages for the
  // file's size are made present at once; then each mebibyte is cleared by
  // the string as it grows and written over by the read while still in the
  // cache.
  std::string text;
  const auto size = static_cast<std::size_t>(st.st_size);
  memory::ReserveHuge(text, size + size / 8 + 64);
  MakeRoom(text.data(), size, watch);
  watch.Begin(Pass::kRead, size);
  for (;;) {
    const std::size_t at = text.size();
    const std::size_t room =
        std::clamp(text.capacity() - at, std::size_t{64} << 10, std::size_t{1} << 20);
    text.resize(at + room);
    const ssize_t n = ::read(fd, text.data() + at, room);
    text.resize(at + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw EInOutError(CodeForErrno(errno));
    }
    if (n == 0) break;
    if (text.size() > max_size) throw EOutOfMemory();
    pacing::RestIfDue();
    watch.Check(static_cast<std::size_t>(n));
  }
  return text;
}

// ---- UTF-8 ----------------------------------------------------------------

// `at` moved on past continuation bytes, so that no character of well-formed
// UTF-8 is cut there. Never more than three: four in a row are never
// well-formed, wherever the cut.
std::size_t NextCharacter(std::string_view bytes, std::size_t at) {
  for (int i = 0; i < 3 && at < bytes.size() && (static_cast<unsigned char>(bytes[at]) >> 6) == 2;
       ++i) {
    ++at;
  }
  return at;
}

// Where the step of `bytes` that starts at `at` ends: a step on, at the next
// character.
std::size_t StepEnd(std::string_view bytes, std::size_t at) {
  return bytes.size() - at <= kStepBytes ? bytes.size() : NextCharacter(bytes, at + kStepBytes);
}

// The form of `bytes` as UTF-8 (encoding::FormOfUtf8), a step at a time, up
// to the first malformed step; nothing when the load is to stop. Steps
// start at characters, so that the text is well-formed just when each step
// is.
std::optional<encoding::Utf8Form> FormOfUtf8(std::string_view bytes, Watch& watch) {
  using encoding::Utf8Form;
  Utf8Form form = Utf8Form::kAscii;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t end = StepEnd(bytes, at);
    const Utf8Form step = encoding::FormOfUtf8(bytes.substr(at, end - at));
    if (step == Utf8Form::kMalformed) return step;
    if (step == Utf8Form::kNonAscii) form = step;
    if (!watch.Step(end - at)) return std::nullopt;
    at = end;
  }
  return form;
}

// Converts the well-formed UTF-8 of data[0, size) to Windows-1252 over
// itself, a step at a time, each step's bytes moving down after the last's
// while they are still in the cache. Answers their count, or nothing when
// the load is to stop. Only the text's start (`at_start`) drops a byte-order
// mark.
std::optional<std::size_t> ConvertFromUtf8(char* data, std::size_t size, bool at_start,
                                           Watch& watch) {
  const std::string_view bytes(data, size);
  std::size_t out = 0;
  for (std::size_t at = 0; at < size;) {
    const std::size_t end = StepEnd(bytes, at);
    const std::size_t made =
        encoding::Utf8ToWindows1252InPlace(data + at, end - at, at_start && at == 0);
    if (out != at) std::memmove(data + out, data + at, made);
    out += made;
    if (!watch.Step(end - at)) return std::nullopt;
    at = end;
  }
  return out;
}

// The bytes, converted to Windows-1252 if they are UTF-8 (LooksLikeUtf8).
// A large file is checked and converted in two halves at once, each over
// itself; the second half's bytes then move down after the first's.
std::string FromUtf8IfUtf8(std::string bytes, Watch& watch) {
  using encoding::Utf8Form;
  const std::string_view all(bytes);
  const bool halves = pacing::InTwoHalves(bytes.size());
  const std::size_t cut = halves ? NextCharacter(all, all.size() / 2) : all.size();
  watch.Begin(Pass::kCheckUtf8, bytes.size());
  std::optional<Utf8Form> first = Utf8Form::kAscii, second = first;
  if (halves) {
    BothAtOnce([&] { second = FormOfUtf8(all.substr(cut), watch); },
               [&] { first = FormOfUtf8(all.substr(0, cut), watch); });
  } else {
    first = FormOfUtf8(all, watch);
  }
  if (!first || !second) throw ELoadStopped();
  if (first == Utf8Form::kMalformed || second == Utf8Form::kMalformed ||
      (first == Utf8Form::kAscii && second == Utf8Form::kAscii)) {
    return bytes;
  }
  watch.Begin(Pass::kConvert, bytes.size());
  std::optional<std::size_t> first_size, second_size = 0;
  if (halves) {
    BothAtOnce(
        [&] {
          second_size = ConvertFromUtf8(bytes.data() + cut, bytes.size() - cut,
                                        /*at_start=*/false, watch);
        },
        [&] { first_size = ConvertFromUtf8(bytes.data(), cut, /*at_start=*/true, watch); });
  } else {
    first_size = ConvertFromUtf8(bytes.data(), cut, /*at_start=*/true, watch);
  }
  if (!first_size || !second_size) throw ELoadStopped();
  std::memmove(bytes.data() + *first_size, bytes.data() + cut, *second_size);
  bytes.resize(*first_size + *second_size);
  return bytes;
}

// ---- Cutting lines --------------------------------------------------------

// Where the first Ctrl+Z stands in `part`, or its size if none does, found
// a step at a time; nothing when the load is to stop.
std::optional<std::size_t> FindCtrlZ(std::string_view part, Watch& watch) {
  for (std::size_t at = 0; at < part.size();) {
    const std::size_t size = std::min(kStepBytes, part.size() - at);
    if (const void* z = std::memchr(part.data() + at, '\x1A', size)) {
      return static_cast<std::size_t>(static_cast<const char*>(z) - part.data());
    }
    if (!watch.Step(size)) return std::nullopt;
    at += size;
  }
  return part.size();
}

// Where the first Ctrl+Z stands in `text`, or its size if none does: a long
// text is searched in two halves at once.
std::size_t EndOfText(std::string_view text, Watch& watch) {
  watch.Begin(Pass::kFindCtrlZ, text.size());
  if (!pacing::InTwoHalves(text.size())) {
    const std::optional<std::size_t> end = FindCtrlZ(text, watch);
    if (!end) throw ELoadStopped();
    return *end;
  }
  const std::size_t middle = text.size() / 2;
  std::optional<std::size_t> in_first, in_second;
  BothAtOnce([&] { in_second = FindCtrlZ(text.substr(middle), watch); },
             [&] { in_first = FindCtrlZ(text.substr(0, middle), watch); });
  if (!in_first || !in_second) throw ELoadStopped();
  return *in_first < middle ? *in_first : middle + *in_second;
}

// Drops every CR of text[0, size), moving the bytes after each one up;
// answers the new size.
std::size_t DropCarriageReturns(char* text, std::size_t size, Watch& watch) {
  watch.Begin(Pass::kDropCarriageReturns, size);
  char* out = static_cast<char*>(std::memchr(text, '\r', size));
  if (out == nullptr) return size;
  const char* const end = text + size;
  const char* stepped = text;
  for (const char* in = out + 1; in < end;) {
    const auto* cr = static_cast<const char*>(std::memchr(in, '\r', end - in));
    const char* const stop = cr == nullptr ? end : cr;
    std::memmove(out, in, stop - in);
    out += stop - in;
    in = stop + 1;
    if (in - stepped >= static_cast<std::ptrdiff_t>(kStepBytes)) {
      pacing::RestIfDue();
      watch.Check(in - stepped);
      stepped = in;
    }
  }
  return out - text;
}

// Where the last LF of in[0, end) stands, or nullptr. The search goes back
// through windows that double from a short one, so that finding a line's
// start costs about its length, whatever lies before it. (AddressSanitizer's
// memrchr checks the whole range it is handed: one search over all the text
// left, once a line, would make a text of many lines take time by the square
// of its length.)
const char* LastLineFeed(const char* in, std::size_t end) {
  for (std::size_t window = 256; end > 0; window *= 2) {
    const std::size_t from = end > window ? end - window : 0;
    if (const void* lf = ::memrchr(in + from, '\n', end - from)) {
      return static_cast<const char*>(lf);
    }
    end = from;
  }
  return nullptr;
}

// Moves the lines of in[0, size) up so that they end at `out`, a CR put
// before each LF, and answers where they begin, or nullptr when the load is
// to stop. From the end backwards, each line moves up by the CRs still to
// be put before it, so the room may overlap the lines themselves: nothing is
// overwritten before it is read. Stops early once the lines left need no CR,
// being in place already.
char* MoveLinesUp(const char* in, std::size_t size, char* out, Watch& watch) {
  std::size_t end = size;
  std::size_t stepped = size;
  while (end > 0 && out != in + end) {
    const char* const lf = LastLineFeed(in, end);
    const std::size_t start = lf == nullptr ? 0 : static_cast<std::size_t>(lf - in) + 1;
    out -= end - start;
    std::memmove(out, in + start, end - start);
    if (lf == nullptr) return out;
    out -= 2;
    std::memcpy(out, "\r\n", 2);
    end = start - 1;
    if (stepped - end >= kStepBytes) {
      pacing::RestIfDue();
      if (!watch.Step(stepped - end)) return nullptr;
      stepped = end;
    }
  }
  return out - end;
}

// CutLines, answering the index of the text's lines too. The pass that
// counts the LFs to tell how the text must change builds the index on its
// way: a text in CR LF form, the common case, is then read only once.
text_editing::IndexedText CutIntoLines(std::string text, std::size_t max_text_size, Watch& watch) {
  // Ctrl+Z ends the text wherever it stands; a line cut by it is kept.
  text.resize(EndOfText(text, watch));
  // Bytes after the last LF form one more line, even CRs alone.
  const bool open_last_line = !text.empty() && text.back() != '\n';
  text_editing::LineIndex lines;
  watch.Begin(Pass::kCountLines, text.size());
  const std::optional<bool> in_cr_lf_form = lines.Build(text, watch.Steps());
  if (!in_cr_lf_form) throw ELoadStopped();
  const std::size_t line_feeds = lines.LineFeeds();
  const std::size_t read_size = text.size();
  // A file written with CR LF (the common case on Windows) is its own text,
  // but perhaps for the last line's break.
  if (!*in_cr_lf_form) text.resize(DropCarriageReturns(text.data(), text.size(), watch));
  const std::size_t size = text.size();
  const std::size_t final_size = *in_cr_lf_form ? size + (open_last_line ? 2 : 0)
                                                : size + line_feeds + (open_last_line ? 2 : 0);
  if (final_size > max_text_size) throw EOutOfMemory();
  if (*in_cr_lf_form) {
    if (open_last_line) {
      lines.Reserve(2);
      text += "\r\n";
      lines.Update(text, size, 0, 0, 2, 1);
    }
    return {std::move(text), std::move(lines)};
  }
  // Lines shorter than eight bytes on average may need more room than was
  // read with them.
  if (final_size > text.capacity()) memory::ReserveHuge(text, final_size);
  text.resize(final_size);
  char* const data = text.data();
  char* const lines_end = data + final_size - (open_last_line ? 2 : 0);
  if (open_last_line) std::memcpy(lines_end, "\r\n", 2);
  watch.Begin(Pass::kMoveLines, size);
  if (!pacing::InTwoHalves(size)) {
    MoveLinesUp(data, size, lines_end, watch);
  } else {
    // A long text moves in two halves at once, cut near the middle. The
    // first half's lines end where its LFs have moved them, over the start
    // of the second half: those bytes are set aside first, and the second
    // half moves them last.
    std::size_t cut = text_editing::CutBetweenLineBreaks(std::string_view(data, size));
    std::size_t before_cut = 0;
    if (size != read_size) {  // CRs dropped: the bytes have moved
      cut = size / 2;
      before_cut = text_editing::CountLineFeeds(std::string_view(data, cut));
    } else {
      before_cut = lines.LineFeedsBefore(std::string_view(data, size), cut);
    }
    const std::size_t covered = std::min(before_cut, size - cut);
    const std::string aside(data + cut, covered);
    BothAtOnce(
        [&] {
          char* const below =
              MoveLinesUp(data + cut + covered, size - cut - covered, lines_end, watch);
          if (below != nullptr) MoveLinesUp(aside.data(), covered, below, watch);
        },
        [&] { MoveLinesUp(data, cut, data + cut + before_cut, watch); });
  }
  watch.ThrowIfStopped();
  // Every line has moved: the index is made again, of the text as it is now.
  watch.Begin(Pass::kIndex, text.size());
  if (!lines.Build(text, watch.Steps())) throw ELoadStopped();
  return {std::move(text), std::move(lines)};
}

}  // namespace

// ---- The loader's functions -----------------------------------------------

std::string InOutErrorMessage(int code) {
  switch (code) {
    case 2:
      return "File not found";
    case 3:
      return "Invalid filename";
    case 4:
      return "Too many open files";
    case 5:
      return "File access denied";
    case 100:
      return "Read beyond end of file";
    case 101:
      return "Disk full";
    case 106:
      return "Invalid numeric input";
    default:
      return "I/O error " + std::to_string(code);
  }
}

std::string LoadTextFile(const std::string& path, std::size_t max_file_size,
                         std::size_t max_text_size) {
  return LoadIndexedTextFile(path, {}, max_file_size, max_text_size).text;
}

text_editing::IndexedText LoadIndexedTextFile(const std::string& path, const LoadControl& control,
                                              std::size_t max_file_size,
                                              std::size_t max_text_size) {
  Watch watch(control);
  return CutIntoLines(FromUtf8IfUtf8(ReadAll(path, max_file_size, watch), watch), max_text_size,
                      watch);
}

std::string TextFromBytes(std::string bytes, std::size_t max_text_size) {
  Watch watch({});
  return CutIntoLines(FromUtf8IfUtf8(std::move(bytes), watch), max_text_size, watch).text;
}

std::string CutLines(std::string bytes, std::size_t max_text_size) {
  Watch watch({});
  return CutIntoLines(std::move(bytes), max_text_size, watch).text;
}

void SetLoadCheckHook(std::function<void(LoadStage stage)> hook) { CheckHook() = std::move(hook); }

std::string FolderOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? std::string_view()
                                                     : path.substr(0, slash + 1));
}

}  // namespace text_loading

#include "text_loading/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

#include "encoding/windows1252.h"
#include "memory/big_buffer.h"
#include "pacing/rest.h"
#include "pacing/two_halves.h"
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

// The passes over a whole file rest (pacing::RestIfDue) after each step of
// pacing::kStepBytes: a file of a gigabyte keeps a core busy for a second.
// A long text is checked and converted from UTF-8, searched for Ctrl+Z, and
// its lines counted, indexed and moved, in two halves at once
// (pacing::InTwoHalves).
using pacing::BothAtOnce;
using pacing::kStepBytes;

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

// Drops every CR of text[0, size), moving the bytes after each one up;
// answers the new size.
std::size_t DropCarriageReturns(char* text, std::size_t size) {
  char* out = static_cast<char*>(std::memchr(text, '\r', size));
  if (out == nullptr) return size;
  const char* const end = text + size;
  const char* rested = out;
  for (const char* in = out + 1; in < end;) {
    const auto* cr = static_cast<const char*>(std::memchr(in, '\r', end - in));
    const char* const stop = cr == nullptr ? end : cr;
    std::memmove(out, in, stop - in);
    out += stop - in;
    in = stop + 1;
    if (in - rested >= static_cast<std::ptrdiff_t>(kStepBytes)) {
      pacing::RestIfDue();
      rested = in;
    }
  }
  return out - text;
}

// Moves the lines of in[0, size) up so that they end at `out`, a CR put
// before each LF, and answers where they begin. From the end backwards, each
// line moves up by the CRs still to be put before it, so the room may overlap
// the lines themselves: nothing is overwritten before it is read. Stops early
// once the lines left need no CR, being in place already.
char* MoveLinesUp(const char* in, std::size_t size, char* out) {
  std::size_t end = size;
  std::size_t rested = size;
  while (end > 0 && out != in + end) {
    const auto* lf = static_cast<const char*>(::memrchr(in, '\n', end));
    const std::size_t start = lf == nullptr ? 0 : static_cast<std::size_t>(lf - in) + 1;
    out -= end - start;
    std::memmove(out, in + start, end - start);
    if (lf == nullptr) return out;
    out -= 2;
    std::memcpy(out, "\r\n", 2);
    end = start - 1;
    if (rested - end >= kStepBytes) {
      pacing::RestIfDue();
      rested = end;
    }
  }
  return out - end;
}

std::string ReadAll(const std::string& path, std::size_t max_size) {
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
  memory::Populate(text.data(), size);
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
  }
  return text;
}

// Where to cut a text in two for the UTF-8 passes: at its middle, moved on
// past continuation bytes, so that no character of well-formed UTF-8 is cut.
// Never more than three: four in a row are never well-formed, wherever the
// cut.
std::size_t CutBetweenCharacters(std::string_view bytes) {
  std::size_t cut = bytes.size() / 2;
  for (int i = 0; i < 3 && cut < bytes.size() && (static_cast<unsigned char>(bytes[cut]) >> 6) == 2;
       ++i) {
    ++cut;
  }
  return cut;
}

// The bytes, converted to Windows-1252 if they are UTF-8 (LooksLikeUtf8).
// A large file is checked and converted in two halves at once, each over
// itself; the second half's bytes then move down after the first's.
std::string FromUtf8IfUtf8(std::string bytes) {
  if (!pacing::InTwoHalves(bytes.size())) {
    if (encoding::LooksLikeUtf8(bytes)) return encoding::Utf8ToWindows1252(std::move(bytes));
    return bytes;
  }
  const std::string_view all(bytes);
  const std::size_t cut = CutBetweenCharacters(all);
  encoding::Utf8Form first = encoding::Utf8Form::kAscii, second = first;
  BothAtOnce([&] { second = encoding::FormOfUtf8(all.substr(cut)); },
             [&] { first = encoding::FormOfUtf8(all.substr(0, cut)); });
  using encoding::Utf8Form;
  if (first == Utf8Form::kMalformed || second == Utf8Form::kMalformed ||
      (first == Utf8Form::kAscii && second == Utf8Form::kAscii)) {
    return bytes;
  }
  std::size_t first_size = 0, second_size = 0;
  BothAtOnce(
      [&] {
        second_size = encoding::Utf8ToWindows1252InPlace(bytes.data() + cut, bytes.size() - cut,
                                                         /*at_start=*/false);
      },
      [&] {
        first_size = encoding::Utf8ToWindows1252InPlace(bytes.data(), cut, /*at_start=*/true);
      });
  std::memmove(bytes.data() + first_size, bytes.data() + cut, second_size);
  bytes.resize(first_size + second_size);
  return bytes;
}

}  // namespace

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

namespace {

// Where the first Ctrl+Z stands in `text`, or its size if none does: a long
// text is searched in two halves at once.
std::size_t EndOfText(std::string_view text) {
  const auto find = [](std::string_view part) {
    const void* at = std::memchr(part.data(), '\x1A', part.size());
    return at == nullptr ? part.size()
                         : static_cast<std::size_t>(static_cast<const char*>(at) - part.data());
  };
  if (!pacing::InTwoHalves(text.size())) return find(text);
  const std::size_t middle = text.size() / 2;
  std::size_t in_first = 0, in_second = 0;
  BothAtOnce([&] { in_second = middle + find(text.substr(middle)); },
             [&] { in_first = find(text.substr(0, middle)); });
  return in_first < middle ? in_first : in_second;
}

// CutLines, answering the index of the text's lines too. The pass that
// counts the LFs to tell how the text must change builds the index on its
// way: a text in CR LF form, the common case, is then read only once.
text_editing::IndexedText CutIntoLines(std::string text, std::size_t max_text_size) {
  // Ctrl+Z ends the text wherever it stands; a line cut by it is kept.
  text.resize(EndOfText(text));
  // Bytes after the last LF form one more line, even CRs alone.
  const bool open_last_line = !text.empty() && text.back() != '\n';
  text_editing::LineIndex lines;
  const bool in_cr_lf_form = lines.Build(text);
  const std::size_t line_feeds = lines.LineFeeds();
  const std::size_t read_size = text.size();
  // A file written with CR LF (the common case on Windows) is its own text,
  // but perhaps for the last line's break.
  if (!in_cr_lf_form) text.resize(DropCarriageReturns(text.data(), text.size()));
  const std::size_t size = text.size();
  const std::size_t final_size = in_cr_lf_form ? size + (open_last_line ? 2 : 0)
                                               : size + line_feeds + (open_last_line ? 2 : 0);
  if (final_size > max_text_size) throw EOutOfMemory();
  if (in_cr_lf_form) {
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
  if (!pacing::InTwoHalves(size)) {
    MoveLinesUp(data, size, lines_end);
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
          char* const below = MoveLinesUp(data + cut + covered, size - cut - covered, lines_end);
          MoveLinesUp(aside.data(), covered, below);
        },
        [&] { MoveLinesUp(data, cut, data + cut + before_cut); });
  }
  // Every line has moved: the index is made again, of the text as it is now.
  lines.Build(text);
  return {std::move(text), std::move(lines)};
}

}  // namespace

std::string CutLines(std::string text, std::size_t max_text_size) {
  return CutIntoLines(std::move(text), max_text_size).text;
}

std::string TextFromBytes(std::string bytes, std::size_t max_text_size) {
  return CutLines(FromUtf8IfUtf8(std::move(bytes)), max_text_size);
}

std::string LoadTextFile(const std::string& path, std::size_t max_file_size,
                         std::size_t max_text_size) {
  return LoadIndexedTextFile(path, max_file_size, max_text_size).text;
}

text_editing::IndexedText LoadIndexedTextFile(const std::string& path, std::size_t max_file_size,
                                              std::size_t max_text_size) {
  return CutIntoLines(FromUtf8IfUtf8(ReadAll(path, max_file_size)), max_text_size);
}

std::string FolderOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? std::string_view()
                                                     : path.substr(0, slash + 1));
}

}  // namespace text_loading

#include "text_loading/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "encoding/windows1252.h"
#include "memory/big_buffer.h"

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

// Appends `line` without its CR bytes.
void AppendWithoutCr(std::string& out, std::string_view line) {
  for (std::size_t cr; (cr = line.find('\r')) != std::string_view::npos;) {
    out.append(line.substr(0, cr));
    line.remove_prefix(cr + 1);
  }
  out.append(line);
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
  // some files (under /proc) report no size at all.
  std::string raw;
  memory::ReserveHuge(raw, static_cast<std::size_t>(st.st_size));
  std::vector<char> block(std::size_t{1} << 20);
  for (;;) {
    const ssize_t n = ::read(fd, block.data(), block.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      throw EInOutError(CodeForErrno(errno));
    }
    if (n == 0) break;
    if (raw.size() + static_cast<std::size_t>(n) > max_size) throw EOutOfMemory();
    raw.append(block.data(), static_cast<std::size_t>(n));
  }
  return raw;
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

std::string CutLines(std::string_view bytes, std::size_t max_text_size) {
  // Ctrl+Z ends the text wherever it stands; a line cut by it is kept.
  bytes = bytes.substr(0, bytes.find('\x1A'));
  std::string out;
  memory::ReserveHuge(out, std::min(bytes.size() + bytes.size() / 16 + 2, max_text_size));
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t end = bytes.find('\n', pos);
    if (end == std::string_view::npos) end = bytes.size();
    // The line's CRs would only make it shorter: the limit is checked first.
    if (out.size() + (end - pos) + 2 > max_text_size &&
        out.size() + (end - pos) + 2 -
                static_cast<std::size_t>(
                    std::count(bytes.begin() + pos, bytes.begin() + end, '\r')) >
            max_text_size)
      throw EOutOfMemory();
    AppendWithoutCr(out, bytes.substr(pos, end - pos));
    out += "\r\n";
    pos = end + 1;
  }
  return out;
}

std::string TextFromBytes(std::string bytes, std::size_t max_text_size) {
  if (encoding::LooksLikeUtf8(bytes)) bytes = encoding::Utf8ToWindows1252(bytes);
  return CutLines(bytes, max_text_size);
}

std::string LoadTextFile(const std::string& path, std::size_t max_file_size,
                         std::size_t max_text_size) {
  return TextFromBytes(ReadAll(path, max_file_size), max_text_size);
}

std::string FolderOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? std::string_view()
                                                     : path.substr(0, slash + 1));
}

}  // namespace text_loading

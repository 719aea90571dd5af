// Reading a plain text file into the text the memo shows.
//
// The file is cut into lines and every line is given back followed by CR LF:
//  - a line ends at LF (0x0A), which is not part of it;
//  - CR (0x0D) is never part of a line: CR LF ends a line as LF does, and a
//    lone CR is dropped while the line goes on;
//  - bytes after the last LF form one more line;
//  - Ctrl+Z (0x1A) ends the text: it and all after it are ignored. Met inside
//    a line, the line is kept up to it;
//  - lines have no length limit; an empty file gives an empty text.
// Other bytes, NUL and bytes from 0x80 up included, are taken as they are.
//
// Text is Windows-1252. A file that is well-formed UTF-8 with at least one
// non-ASCII character (what text editors on this system write) is converted
// to Windows-1252 first, dropping a byte-order mark; every other file is taken
// byte for byte.
//
// Failures throw EInOutError with a Windows-style code and the run-time's
// message for it, or EOutOfMemory for a file larger than kMaxFileSize or a
// text larger than kMaxTextSize. A file is opened read-only, never written,
// and never read forever: FIFOs, sockets and devices are refused before any
// read. The system's errors map so:
//
// | System error                                           | Code | Message               |
// |--------------------------------------------------------|------|-----------------------|
// | ENOENT when the file's folder exists (a dangling link) |    2 | File not found        |
// | ENOENT when a folder on the path does not exist;       |    3 | Invalid filename      |
// |   ENOTDIR; ENAMETOOLONG; ELOOP                         |      |                       |
// | EMFILE, ENFILE                                         |    4 | Too many open files   |
// | EACCES, EPERM, EISDIR; a FIFO, socket or device        |    5 | File access denied    |
// | another process holds a write lock on it; ETXTBSY     |   32 | I/O error 32          |
// | EIO                                                    |   30 | I/O error 30          |
// | ENXIO, ENODEV                                          |   21 | I/O error 21          |
// | anything else                                          | 1117 | I/O error 1117        |
//
// While it reads, the loader holds a shared fcntl lock on the file, so that
// programs that lock before writing wait for it, as a file opened for reading
// on Windows is kept from writers.
//
// A load may be watched and stopped (LoadControl): it tells how far it is and
// looks whether it is to stop at the start of each stage and between the
// pieces of its passes, a mebibyte of the text apart, so that it stops soon
// after it is asked in any stage and gives all its memory back as it does.
#pragma once

#include <atomic>
#include <climits>
#include <cstddef>
#include <exception>
#include <functional>
#include <new>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>

#include "text_editing/text_document.h"

namespace text_loading {

// The run-time's message for an I/O error code: "File not found" for 2, and
// so on; "I/O error <code>" for codes without a message of their own.
std::string InOutErrorMessage(int code);

class EInOutError : public std::runtime_error {
 public:
  explicit EInOutError(int code) : std::runtime_error(InOutErrorMessage(code)), ErrorCode(code) {}
  int ErrorCode;
};

// A file too large to show. The text made from a file (CR LF for every line
// break, so it may be longer than the file) must stay within what the text
// box and the screen reader count in an int, kMaxTextSize bytes; a file
// larger than that is refused before it is read, and so is one whose text
// would grow past it as its lines are cut. The text takes about one byte of
// memory for each byte of the file, never its bytes and its text side by
// side; with "Isola parole" and "Ordina ", under two for ordinary prose,
// and 8 to 9 for text where every word differs: memory running out on the
// way throws std::bad_alloc, which reads as the same error.
class EOutOfMemory : public std::bad_alloc {
 public:
  const char* what() const noexcept override { return "Out of memory"; }
};
inline constexpr std::size_t kMaxTextSize = std::size_t{INT_MAX};
// Only a file whose lone CRs, Ctrl+Z or UTF-8 make its text shorter could
// have more bytes than its text: none that size is worth reading to find out.
inline constexpr std::size_t kMaxFileSize = kMaxTextSize;

// The stages of a load, in the order it goes through them. Cutting lines
// counts them and, in a text already in CR LF form, indexes them in the same
// pass; any other text has its CRs dropped and its lines moved apart for
// theirs, and is indexed afterwards, as it then stands.
enum class LoadStage { kOpening, kReading, kConverting, kEndOfText, kCuttingLines, kIndexing };

// A load that stopped because it was asked to.
class ELoadStopped : public std::exception {
 public:
  const char* what() const noexcept override { return "Load stopped"; }
};

// How a load is watched and stopped. At each of its checks it stores in
// `*done` (when set) how far it is, in parts of kLoadSteps, never going
// back, and once a stop is requested through `stop` it throws ELoadStopped.
// Checks may come from two threads at once: long passes run in two halves.
struct LoadControl {
  std::stop_token stop;
  std::atomic<std::size_t>* done = nullptr;
};
inline constexpr std::size_t kLoadSteps = 1000;

// The text of the file at `path` (the system's bytes), cut into lines as
// described at the top, every line followed by CR LF. EOutOfMemory when the
// file is larger than `max_file_size` or its text than `max_text_size`.
std::string LoadTextFile(const std::string& path, std::size_t max_file_size = kMaxFileSize,
                         std::size_t max_text_size = kMaxTextSize);

// The same, with the index of the text's lines, which the load builds on its
// way through the bytes: what the memo takes, without a pass of its own over
// the text to index it. Watched and stopped through `control`.
text_editing::IndexedText LoadIndexedTextFile(const std::string& path,
                                              const LoadControl& control = {},
                                              std::size_t max_file_size = kMaxFileSize,
                                              std::size_t max_text_size = kMaxTextSize);

// For tests: every load calls `hook` at each of its checks, with the stage
// it is in, before it looks whether it is to stop; the hook may hold the
// load there. It runs on the loading thread, or on either of the two that
// make a long pass. Set it while no load runs; an empty one is no hook.
void SetLoadCheckHook(std::function<void(LoadStage stage)> hook);

// What LoadTextFile makes of a file's bytes: converted from UTF-8 when they
// are UTF-8, then cut into lines.
std::string TextFromBytes(std::string bytes, std::size_t max_text_size = kMaxTextSize);

// The line rules alone, over bytes already read. EOutOfMemory when the text
// would pass `max_text_size`. The text is made in the bytes' own memory,
// which grows only when the bytes' capacity cannot hold the CRs that lines
// ending in a lone LF need: a text never lies in memory beside its file's
// bytes.
std::string CutLines(std::string bytes, std::size_t max_text_size = kMaxTextSize);

// The folder of `path`: everything up to and including its last "/".
std::string FolderOf(std::string_view path);

}  // namespace text_loading

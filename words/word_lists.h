// Word lists: cutting a text into words and putting words in alphabetical order.
//
// Texts and words are byte strings in Windows-1252; nothing here converts,
// allocates per word or knows about windows. Every byte value is legal input,
// NUL and bytes from 0x80 up included.
//
// Isolation. A word is a maximal run of bytes that are neither the blank
// (0x20) nor a separator (IsSeparator). Words of five or more bytes are
// listed, in text order, as often as they occur; a word that runs to the very
// end of the text is listed too, so typed text loses no last word.
//
// Ordering. A word's key is the word with "a" to "z" turned into capitals;
// every other byte, accented letters included, is unchanged. Keys compare
// byte by byte as unsigned values, and a key that is the beginning of another
// comes first. The ordering appends to an ordered list one word for each key
// of the word list that the ordered list does not hold yet, in ascending key
// order, each in the form of the topmost word with that key, and counts how
// many times each appended word's key stood in the word list. Every key is
// ordered, whatever its bytes: keys starting with "_", "{", curly quotes or
// accented letters come after the plain letters, never go missing.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "containers/packed_strings.h"

namespace words {

using containers::PackedStrings;

// Words shorter than this are not listed.
inline constexpr std::size_t kMinWordLength = 5;

// True for the separators: LF, CR, ! " $ % ' ( ) * + , - . / the digits,
// : ; ? and 0x92 (the right single quotation mark of Windows-1252). False for
// every other byte, the blank included (the scan tests the blank on its own).
// Tab, # & < = > @ [ \ ] ^ _ ` { | } ~, 0x91, 0x93, 0x94 and accented letters
// are word bytes.
bool IsSeparator(unsigned char byte);

// Appends to `out` the words of `text` that have kMinWordLength bytes or more,
// in the order they stand in the text.
void IsolateWords(std::string_view text, PackedStrings& out);
PackedStrings IsolateWords(std::string_view text);

// Long texts are cut into words a piece at a time, so that a window can show
// progress in between. IsolateWordsPiece isolates the words of the piece of
// `text` that starts at `from` and runs about `piece_bytes`, appending them to
// `out`, and answers where the piece ended. Pieces end at the text's end or
// just after a delimiter, so no word is ever cut: calling it from 0 with each
// answer until it answers text.size() lists what IsolateWords lists.
std::size_t IsolateWordsPiece(std::string_view text, std::size_t from, std::size_t piece_bytes,
                              PackedStrings& out);

// Isolation on several cores. The text is cut into pieces, scanned by one
// thread each, and the pieces' words are joined in text order: `out` gets
// exactly what IsolateWords appends. The whole text being listed, `out` then
// stops looking for equal words (PackedStrings::StopInterning).
//
// CutPositions answers `count` positions (at least one) that cut `text` into
// pieces of like size: k * size / count for k = 1 .. count - 1, then the end.
std::vector<std::size_t> CutPositions(std::string_view text, std::size_t count);

// How many pieces to cut a text of `bytes` bytes into on `cores` cores: one
// a core, two at least where there are two cores, but no more than one for
// each kBytesPerPiece. Every piece's thread lists into a list of its own,
// with its own index of forms and its own room made ready ahead of its
// words, some megabytes each whatever the piece's size: on 15 cores, a piece
// for each took a text of 100 MB from 1.9 to 3 bytes of memory per byte of
// text, to save some 40 ms of its scan.
inline constexpr std::size_t kBytesPerPiece = std::size_t{48} << 20;
std::size_t IsolationPieces(std::size_t bytes, std::size_t cores);

// Appends to `out` the words of `text`, with one thread for each of the
// pieces that end at `cuts`. Each cut is first moved on to just after the
// next delimiter (or to the text's end) and never before the cut ahead of
// it, so cuts may lie anywhere, inside words too; pieces may be empty, and
// the text after the last cut forms one more piece. Pieces are taken two by
// two: the two threads of a pair scan both pieces together, one from their
// start and one from their end, about `progress_bytes` at a time, and meet
// wherever they meet, so that a slower core scans less. The calling thread
// scans from the text's start straight into `out`, every other thread into
// a list that is appended to `out` and freed in turn, so that the words of
// all but the first are held twice for a moment, the text never; the forms
// that `out` holds once every thread is done are shared by the words of the
// others, not copied again. Each thread adds to `done` the bytes it has
// scanned, about every `progress_bytes`. Whatever a thread throws (std::bad_alloc) is thrown here
// once all have stopped; `out` then holds what it held plus some of the
// words.
void IsolateWordsInPieces(std::string_view text, const std::vector<std::size_t>& cuts,
                          std::size_t progress_bytes, std::atomic<std::size_t>& done,
                          PackedStrings& out);

// The word with "a" to "z" in capitals.
std::string WordKey(std::string_view word);

// <0, 0 or >0 as the key of `a` sorts before, with or after the key of `b`.
// Computes no key: folds as it compares.
int CompareKeys(std::string_view a, std::string_view b);

// True when no item of `list` has the same key as `word`. Scans the list:
// meant for single questions, not for use in a loop over a long list.
bool NotInList(std::string_view word, const PackedStrings& list);

// The words to append to `ordered` for the words of `word_list`, as described
// at the top. Takes O(n log n) time for n words and allocates nothing per word.
PackedStrings OrderWords(const PackedStrings& word_list, const PackedStrings& ordered);

// What an ordering appends: the words, and beside each the number of times
// its key stood in the word list (words whose key the ordered list already
// held are not counted: they are not appended). A count is at least one; it
// stops at the largest uint32_t, which no list of the program's reaches.
struct OrderedWords {
  PackedStrings words;
  std::vector<std::uint32_t> counts;
};

// OrderWords a piece at a time, with the counts: Add the word list's words in
// pieces, in list order, each piece from where the one before stopped, then
// Finish. The word list stays as it is until Finish has answered. A list
// whose items share forms (most word lists of prose) is tallied by form, and
// only its counted forms are hashed and sorted. A list of plain items whose
// first words nearly all differ is sorted whole, without hashing its words.
//
// With `parts` above one the work is shared among that many threads, the
// calling one among them: the keys are split by their hashes into `parts`
// parts, each taken in and sorted on a thread of its own, and the sorted
// parts are merged and gathered a stretch of keys per thread; a list sorted
// whole is sorted and gathered a stretch of keys per thread. What Finish
// answers is the same whatever `parts`. A thread that cannot be started
// leaves its share to the calling thread; whatever a thread throws
// (std::bad_alloc, std::length_error) is thrown by Add or Finish once all
// have stopped.
class WordOrderer {
 public:
  explicit WordOrderer(const PackedStrings& ordered, std::size_t parts = 1);
  ~WordOrderer();
  // Takes words [from, min(from + count, list size)) of `word_list`; answers
  // where it stopped.
  std::size_t Add(const PackedStrings& word_list, std::size_t from, std::size_t count);
  // The words to append to the ordered list, with their counts.
  OrderedWords Finish();

 private:
  struct Keys;
  // Add's work on words [from, end).
  void TakeIn(const PackedStrings& word_list, std::size_t from, std::size_t end);
  std::unique_ptr<Keys> keys_;
};

}  // namespace words

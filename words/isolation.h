// Cutting a text into words: the isolation that "Isola parole" runs.
//
// Texts and words are byte strings in Windows-1252 (words/word_rules.h says
// what a word is). Words of kMinWordLength bytes or more are listed, in text
// order, as often as they occur; a word that runs to the very end of the
// text is listed too, so typed text loses no last word. Nothing here
// converts, allocates per word or knows about windows.
#pragma once

#include <atomic>
#include <cstddef>
#include <string_view>
#include <vector>

#include "containers/packed_strings.h"
#include "words/word_rules.h"

namespace words {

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
// a core, two at least where there are two cores, but no more than a piece
// for each so many megabytes, since every piece's list costs memory of its
// own whatever the piece's size.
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
// scanned, about every `progress_bytes`. Whatever a thread throws
// (std::bad_alloc) is thrown here once all have stopped; `out` then holds
// what it held plus some of the words.
void IsolateWordsInPieces(std::string_view text, const std::vector<std::size_t>& cuts,
                          std::size_t progress_bytes, std::atomic<std::size_t>& done,
                          PackedStrings& out);

// The isolation as a window runs it, on `cores` cores: as many pieces as
// IsolationPieces answers, `done` counting the bytes scanned towards
// text.size().
void IsolateWordsWithProgress(std::string_view text, std::size_t cores,
                              std::atomic<std::size_t>& done, PackedStrings& out);

}  // namespace words
